#pragma once
// Errors are values: every operation that can fail returns Result<T>, whose error carries
// an English text built as "lower-case context: cause". Machine-readable prefixes such as
// "DURABLE_IDEMPOTENCY_CONFLICT:" stand at the very start of the text so callers can
// branch on them with has_prefix().

#include "platform/result/result.h"

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace common {

// The platform's error type, so what a platform call reports passes up unchanged.
using Error = platform::Error;

template <class T>
using Result = std::expected<T, Error>;
using Status = Result<void>;

// fail(text), fail(context, cause), context(context, cause) giving "context: cause", and ok():
// the platform's own, so a call is never ambiguous between the two layers.
using platform::context;
using platform::fail;
using platform::ok;

}  // namespace common
