#pragma once

#include <QByteArray>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <ostream>

// How a failed assertion shows the Qt values it compares: the text in quotes, a list as its items,
// bytes as text with the others escaped, a point or a rectangle by its numbers, a variant as its
// type and value. Without these GoogleTest prints the object's bytes ("2-byte object <4F-00>").
// Found by argument-dependent lookup (Qt's types live in the global namespace).
void PrintTo(const QString &text, std::ostream *out);
void PrintTo(const QStringList &texts, std::ostream *out);
void PrintTo(const QByteArray &bytes, std::ostream *out);
void PrintTo(const QUrl &url, std::ostream *out);
void PrintTo(const QPoint &point, std::ostream *out);
void PrintTo(const QPointF &point, std::ostream *out);
void PrintTo(const QSize &size, std::ostream *out);
void PrintTo(const QRect &rect, std::ostream *out);
void PrintTo(const QRectF &rect, std::ostream *out);
void PrintTo(const QVariant &value, std::ostream *out);
