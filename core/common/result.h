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

// std::expected itself cannot be marked, so Result is a thin [[nodiscard]] subclass: a call
// whose result is dropped without a look is a build error (-Werror=unused-result), and a
// deliberate drop is written `(void)` with the reason beside it.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
  public:
    using Base = std::expected<T, Error>;
    using Base::Base;
    Result(const Base& other) : Base(other) {}
    Result(Base&& other) : Base(std::move(other)) {}
};
using Status = Result<void>;

// fail(text), fail(context, cause) and context(context, cause) giving "context: cause": the
// platform's own, so a call is never ambiguous between the two layers.
using platform::context;
using platform::fail;

// Success as the core's own Status, so a lambda returning both ok() and a checked Status
// deduces one type.
inline Status ok() {
    return {};
}

// Moves a result's value into `target`, or passes its error on: one field of a record read
// at a time.
template <class T, class R>
Status assign_from(T& target, R&& result) {
    if (!result) return std::unexpected(result.error());
    target = std::move(*result);
    return ok();
}

}  // namespace common
