/*
 * Passes text through QString and back where Qt's tables are needed for case, white space or code
 * points, while ascii_lower and utf8_length work on the bytes alone. Malformed UTF-8 that makes
 * this trip comes back as U+FFFD.
 */
#include "native/native_raster/unicode.h"

#include <QString>

namespace native_raster {

namespace {

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string to_utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

std::string unicode_lower(std::string_view text) {
    return to_utf8(from_utf8(text).toLower());
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte characters lie outside A to Z, so they pass unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string trim_unicode(std::string_view text) {
    return to_utf8(from_utf8(text).trimmed());
}

std::string strip_unicode_space(std::string_view text) {
    bool any = false;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // The flag only says that white space is possible: "é" sets it too. Without it the text is
        // returned as it is, without the conversions.
        if (b <= 0x20 || b >= 0x80) any = true;
    }
    if (!any) return std::string(text);
    QString s = from_utf8(text);
    s.removeIf([](QChar c) { return c.isSpace(); });
    return to_utf8(s);
}

std::vector<std::string> utf8_characters(std::string_view text) {
    std::vector<std::string> out;
    const std::u32string code_points = utf32(text);
    out.reserve(code_points.size());
    for (char32_t cp : code_points) {
        out.push_back(to_utf8(QString::fromUcs4(&cp, 1)));
    }
    return out;
}

std::u32string utf32(std::string_view text) {
    return from_utf8(text).toStdU32String();
}

std::size_t utf8_length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        // Continuation bytes look like 10xxxxxx and are skipped: "é" is C3 A9 and counts once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

}  // namespace native_raster
