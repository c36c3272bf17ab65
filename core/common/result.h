#pragma once
// Errors are values: every operation that can fail returns Result<T>, whose error carries
// an English text built as "lower-case context: cause". Machine-readable prefixes such as
// "DURABLE_IDEMPOTENCY_CONFLICT:" stand at the very start of the text so callers can
// branch on them with has_prefix().

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace common {

struct Error {
    std::string text;

    bool has_prefix(std::string_view prefix) const { return text.starts_with(prefix); }
    friend bool operator==(const Error&, const Error&) = default;
};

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

// The error value for a text, ready to return from a function returning Result<T>.
inline std::unexpected<Error> fail(std::string text) {
    return std::unexpected(Error{std::move(text)});
}

// "context: cause"
inline Error context(std::string_view ctx, const Error& cause) {
    std::string text;
    text.reserve(ctx.size() + 2 + cause.text.size());
    text.append(ctx).append(": ").append(cause.text);
    return Error{std::move(text)};
}
inline std::unexpected<Error> fail(std::string_view ctx, const Error& cause) {
    return std::unexpected(context(ctx, cause));
}
inline std::unexpected<Error> fail(std::string_view ctx, std::string_view cause) {
    return std::unexpected(context(ctx, Error{std::string(cause)}));
}

inline Status ok() {
    return {};
}

}  // namespace common
