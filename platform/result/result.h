#pragma once
// The result of a platform operation: the value, or an Error carrying an English text built as
// "lower-case context: cause". The platform layer sits below everything else, so the error
// type is defined here, and the core's result type (core/common/result.h) is built on it:
// a platform error passes up through the core unchanged.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

struct Error {
    std::string text;

    bool has_prefix(std::string_view prefix) const { return text.starts_with(prefix); }
    friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = Result<void>;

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

}  // namespace platform
