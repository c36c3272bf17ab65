#pragma once
// The device picker's choice, which the window answers itself, and the picker's lists, kept
// current from the picker's mode, its search text and the device lists the runtime loads. UI
// thread only.

namespace weighing {

class RootState;

void install_device_setup(RootState& root);

}  // namespace weighing
