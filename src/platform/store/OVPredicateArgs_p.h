/*
 * Turns C++ values into the QVariant list that a format's placeholders consume. OVPredicateArgs
 * passes each argument to the toArgument overload that fits its type, and the results keep the
 * order of the call.
 */
#pragma once
// Conversion of format arguments to values; included by OVPredicate.h.

#include "platform/store/OVManagedObjectID.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <cstddef>
#include <type_traits>

namespace OVPredicateArgsDetail {
inline QVariant toArgument(const QVariant &v) { return v; }
inline QVariant toArgument(const QString &s) { return s; }
// A string literal fits the pointer template below equally well; this overload wins because it is
// no template. A null pointer gives an invalid value.
inline QVariant toArgument(const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); }
inline QVariant toArgument(std::nullptr_t) { return {}; }
inline QVariant toArgument(bool b) { return b; }
inline QVariant toArgument(int n) { return QVariant::fromValue<qint64>(n); }
inline QVariant toArgument(unsigned n) { return QVariant::fromValue<qint64>(n); }
inline QVariant toArgument(long n) { return QVariant::fromValue<qint64>(n); }
inline QVariant toArgument(long long n) { return QVariant::fromValue<qint64>(n); }
inline QVariant toArgument(unsigned long n) { return QVariant::fromValue<qint64>(qint64(n)); }
inline QVariant toArgument(double d) { return d; }
inline QVariant toArgument(const QDateTime &d) { return d; }
inline QVariant toArgument(const QStringList &l)
{
    QVariantList out;
    for (const QString &s : l)
        out.append(s);
    return out;
}
inline QVariant toArgument(const QVariantList &l) { return l; }
inline QVariant toArgument(const OVManagedObjectID &id) { return QVariant::fromValue(id); }
// Stores the bare pointer as OVManagedObject *, whatever T is, so the object must outlive the list
// and what is built from it.
template <typename T>
QVariant toArgument(T *object)
{
    return object ? QVariant::fromValue(static_cast<OVManagedObject *>(const_cast<std::remove_const_t<T> *>(object))) : QVariant();
}
}

template <typename... Args>
QVariantList OVPredicateArgs(const Args &...args)
{
    return QVariantList{OVPredicateArgsDetail::toArgument(args)...};
}
