#pragma once
// The device set-up callbacks that the window answers itself: the printer role switch and
// the reload of a settings form, both through the unsaved-changes guard, and the device
// picker's choice; also the picker's lists, kept current from the picker's mode, its search
// text and the device lists the runtime loads. UI thread only.

namespace weighing {

class RootState;

void install_device_setup(RootState& root);

}  // namespace weighing
