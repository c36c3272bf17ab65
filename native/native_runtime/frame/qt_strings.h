#pragma once
// The core speaks UTF-8 std::string; the screens take QString.

#include <QString>

#include <string_view>

namespace native_runtime {

inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace native_runtime
