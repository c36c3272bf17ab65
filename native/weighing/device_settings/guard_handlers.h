#pragma once
// The window's own handlers of the device settings forms: the unsaved-changes guard (a reload
// over unsaved edits waits behind the discard dialog; "stay" keeps the edits, "discard" drops
// them and runs the reload or the role switch), and the on-screen input dialog that edits one
// form field (open, commit). UI thread.

namespace weighing {

class RootState;

void install_settings_guard_handlers(RootState& root);

}  // namespace weighing
