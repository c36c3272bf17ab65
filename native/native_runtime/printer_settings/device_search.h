#pragma once
// The device picker's search: every word of the query must occur somewhere in a row's texts,
// in any letter case and any order. Pure; UI thread.

#include <QString>
#include <QVariantList>

namespace native_runtime {

bool search_matches(const QString& searched, const QString& query);

// Device rows searched by value, label and detail.
QVariantList filter_device_rows(const QVariantList& rows, const QString& query);

// Scale protocol rows searched by id, name, description, default speed and framing; the
// simulator is never offered.
QVariantList filter_protocol_rows(const QVariantList& rows, const QString& query);

}  // namespace native_runtime
