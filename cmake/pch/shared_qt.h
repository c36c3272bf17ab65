// The headers most of the station's files compiled with Qt include, compiled once ahead. A target
// that cannot take the compiled form reads this file itself, so the headers of Qt modules it does
// not use are left out then.
#pragma once

#include "cmake/pch/shared.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#if __has_include(<QtQuick/QQuickItem>)
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#endif
