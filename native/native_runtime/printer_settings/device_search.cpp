#include "native/native_runtime/printer_settings/device_search.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <functional>

namespace native_runtime {

namespace {

QString joined(const QVariantMap& row, std::initializer_list<const char*> keys) {
    QStringList parts;
    for (const char* key : keys) parts << row.value(QString::fromLatin1(key)).toString();
    return parts.join(QLatin1Char(' '));
}

QVariantList filtered(const QVariantList& rows, const QString& query,
                      const std::function<bool(const QVariantMap&)>& keep,
                      std::initializer_list<const char*> keys) {
    QVariantList out;
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        if (keep(map) && search_matches(joined(map, keys), query)) out.append(row);
    }
    return out;
}

}  // namespace

bool search_matches(const QString& searched, const QString& query) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const QString text = searched.toLower();
    for (const QString& word : query.split(blanks, Qt::SkipEmptyParts)) {
        if (!text.contains(word.toLower())) return false;
    }
    return true;
}

QVariantList filter_device_rows(const QVariantList& rows, const QString& query) {
    return filtered(rows, query, [](const QVariantMap&) { return true; },
                    {"value", "label", "detail"});
}

QVariantList filter_protocol_rows(const QVariantList& rows, const QString& query) {
    return filtered(rows, query,
                    [](const QVariantMap& row) {
                        return row.value(QStringLiteral("id")).toString() != u"simulator";
                    },
                    {"id", "name", "description", "default_baud", "framing"});
}

}  // namespace native_runtime
