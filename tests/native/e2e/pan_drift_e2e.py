"""What the real station makes of a pan that moves by itself, read through AT-SPI, with printing
on a stable weight on.

The first item of a start, on a scale of 10 g (then, after a restart, of 20 g), labelled by
itself and flickering one division up and back, is never called another item: ПЕЧАТЬ ЭТИКЕТКИ
asks as for the same item.

An empty pan that creeps up by itself is no item: for the demo's product (a 15 g tray, a least
weight of 50 g) the empty pan creeping 4 g at a time, then a gram at a time up to 30 g, and steps
of 4-5 g up to 21 g; after a restart, for the same product with no tray and no least weight, a
gram at a time up to 30 g. Nothing is recorded or labelled by itself, the line says to zero the
scale or put the item on, ПЕЧАТЬ ЭТИКЕТКИ is refused in words that say so, and nothing is told as
lifted; a real item laid onto the drift is labelled once.

An item lifted without a label is told across the restart until it is put back and labelled.
"""

import os
import sqlite3

from hostile_template_e2e import set_printer_config
from pan_words_e2e import BUTTON, CountingScale
from printer_truth_e2e import TruthPrinter, alert_with, dismiss, start, stop, text
from production_e2e import DATA, query, seed_data_folder
from station_session import fail, find_label, tap, wait_for


def packs():
    return query("SELECT count(*) FROM pack")


def one_each(printer, count, where):
    if packs() != count or printer.labels() != count:
        fail("%s: %d packs and %d labels, not %d of each" % (where, packs(), printer.labels(),
                                                             count))


def grams(g):
    return "%.3f" % (g / 1000.0)


def first_item_flickers(scale, printer, division, count):
    """The first item of a start labelled by itself, flickering one division up and back."""
    scale.reads("0.000")
    scale.reads("0.50")
    wait_for("the first item's pack", lambda: packs() == count and printer.labels() == count)
    number = query("SELECT number FROM pack ORDER BY id DESC LIMIT 1")
    other = text("auto_print_pack_other_text").replace("%1", number).replace("%2", BUTTON)
    for _ in range(3):
        for weight in ("%.2f" % (0.5 + division), "0.50"):
            scale.reads(weight)
            if find_label(other):
                fail("%s kg scale: a flicker to %s is called another item" % (division, weight))
    tap(*wait_for("the print button", lambda: find_label(BUTTON)))
    same = text("pan_likely_same_text")
    asked = wait_for("%s kg scale: the question as for the same item" % division,
                     lambda: alert_with(same))
    if text("pan_likely_other_text") in asked:
        fail("%s kg scale: the question calls the item another: %s" % (division, asked))
    tap(*wait_for("its cancel", lambda: find_label(text("pan_ask_cancel_caption"))))
    wait_for("the question closed", lambda: not find_label(text("pan_ask_cancel_caption")))
    one_each(printer, count, "%s kg scale, flickering" % division)
    scale.reads("0.000")


def creeps(scale, printer, weights, count, line, refusal, where, lines=10):
    """The empty pan reads `weights` one after another, each steady a while: no pack, the line
    says why, and a press is refused in these words."""
    for weight in weights:
        scale.reads(weight, lines=lines)
        one_each(printer, count, "%s at %s kg" % (where, weight))
    wait_for("%s: the line" % where, lambda: find_label(line))
    tap(*wait_for("the print button", lambda: find_label(BUTTON)))
    wait_for("%s: the press refused in words" % where, lambda: alert_with(refusal))
    dismiss()
    one_each(printer, count, "%s, pressed" % where)


def main():
    scale, printer = CountingScale(), TruthPrinter()
    seed_data_folder(printer)
    set_printer_config(autoPrintOnStable=True)
    scale.weight = "0.000"
    lifted = "Товар 0,347 кг снят с весов без этикетки"
    pid = start(printer, scale)
    try:
        wait_for("the automatic print ready", lambda: find_label(text("auto_print_ready_text")))
        first_item_flickers(scale, printer, 0.01, 1)

        # The demo's product: a 15 g tray and a least weight of 50 g.
        under = text("auto_print_under_floor_text").replace("%1", "0,050")
        creeps(scale, printer, [grams(g) for g in (4, 8, 12, 16)] +
               [grams(g) for g in range(17, 31)], 1, under,
               text("pan_refused_under_floor_text").replace("%1", "0,015")
               .replace("%2", "0,050"), "a tray's product, creeping to 30 g", lines=15)
        scale.reads("0.000")
        creeps(scale, printer, [grams(g) for g in (4, 9, 13, 17, 21)], 1, under,
               text("pan_refused_under_floor_text").replace("%1", "0,006")
               .replace("%2", "0,050"), "steps of 4-5 g to 21 g", lines=20)
        if alert_with("снят с весов без этикетки"):
            fail("the drift was told as an item lifted without a label")
        # A real item laid onto the drift.
        scale.reads("0.400", lines=2)
        scale.reads("0.821")
        wait_for("the real item's pack", lambda: packs() == 2 and printer.labels() == 2)

        # An item lifted while the question on the labelled one stands: told, and left open.
        tap(*wait_for("the print button", lambda: find_label(BUTTON)))
        wait_for("the question", lambda: find_label(text("pan_ask_cancel_caption")))
        scale.reads("0.000")
        scale.reads("0.347")
        scale.reads("0.000")
        tap(*find_label(text("pan_ask_cancel_caption")))
        wait_for("the notice of the item lifted unlabelled", lambda: find_label(lifted))
    finally:
        stop(pid)

    # The same product with no tray and no least weight.
    db = sqlite3.connect(os.path.join(DATA, "client_data.db"))
    with db:
        db.execute("UPDATE nomenclature SET min_weight_grams = 0, portion_container_id = NULL")
    db.close()
    pid = start(printer, scale)
    try:
        wait_for("the notice kept across the restart", lambda: find_label(lifted))
        wait_for("the automatic print ready", lambda: find_label(text("auto_print_ready_text")))
        first_item_flickers(scale, printer, 0.02, 3)
        creeps(scale, printer, [grams(g) for g in range(1, 31)], 3,
               text("auto_print_crept_text"),
               text("pan_refused_crept_text").replace("%1", "0,030"),
               "no tray, no least weight, creeping to 30 g")
        scale.reads("0.000")
        if not find_label(lifted):
            fail("the notice of the lifted item went before it was labelled")
        # The lifted item put back: labelled, and its notice goes.
        scale.reads("0.347")
        wait_for("the lifted item's pack", lambda: packs() == 4 and printer.labels() == 4)
        wait_for("its notice gone", lambda: not find_label(lifted))
    finally:
        stop(pid)
    print("pan drift end to end: ok", flush=True)


if __name__ == "__main__":
    main()
