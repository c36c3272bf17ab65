#pragma once
// One open box at a time: a pack refused because another product's box holds packs is told with
// that box, its product and the screen it belongs to, and the refusal's answer ЗАКРЫТЬ КОРОБ
// closes that very box here, with its label, from the station's records, whatever the catalogue
// says of its product now (native_print::close_open_box). The refused load was neither printed
// nor failed: it waits, unlatched from every "print error", for the close, and is offered again
// once the box is closed; ОТМЕНА leaves the box open and the load waiting. Used by the weighing
// and the fixed-weight screens. UI thread.

#include "native/native_runtime/frame/runtime.h"
#include "native/native_ui/products.h"

namespace native_runtime {

// On a worker, before a pack of `product` is recorded: the open box of another product that
// refuses it, named as the records know it (a product the catalogue no longer has by the name
// kept with its box), or none. A read that fails refuses nothing.
std::optional<native_ui::OpenBoxElsewhere> open_box_elsewhere(
    const native_ui::ProductionServices& services, std::int64_t product);

// The refusal's question for `box`; the refused load is held (hold_load_beside_open_box).
void show_box_elsewhere(NativeRuntime& runtime, const native_ui::OpenBoxElsewhere& box);

// The load a pack was refused for beside another product's open box: nothing was recorded and
// nothing reached the printer, so nothing says "print error"; it is not offered again by itself
// until that box is closed or the pan has been emptied.
void hold_load_beside_open_box(NativeRuntime& runtime);

// The refusal's answers: close the named box (with its label), or leave it.
void install_box_elsewhere_handlers(NativeRuntime& runtime);

// The close the answer started has come back: the held load is free again, and the end of the
// road offers it.
void free_load_after_box_close(NativeRuntime& runtime);

}  // namespace native_runtime
