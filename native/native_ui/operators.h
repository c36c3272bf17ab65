#pragma once
// Choosing the operator at the station: the session store logs the operator in (checking the
// PIN when the operator has one) and a successful login is announced with "session-changed".

#include "core/common/result.h"
#include "core/session/session.h"
#include "native/native_ui/services.h"

#include <string>

namespace native_ui {

// The store's answer, passed on unchanged: the operator now logged in, or why nobody was (an
// answer, not an error; nothing is emitted then). Errors: "production session state is not
// configured", "production operational state is not configured", the store's.
common::Result<session::LoginOutcome> select_operator(const ProductionServices& services,
                                                      const std::string& uuid,
                                                      const std::string& pin);

}  // namespace native_ui
