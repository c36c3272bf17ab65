#pragma once
// The callbacks that need someone at the station: the rail's pages, every settings change and
// test, the update and the queue's actions. While the operator login or its PIN dialog is up
// the root state refuses them, whatever pressed them: the dialog's backdrop stops a touch, but
// a screen reader's or an automation client's action names the control itself.

#include <QStringView>

namespace weighing {

bool needs_operator(QStringView callback);

}  // namespace weighing
