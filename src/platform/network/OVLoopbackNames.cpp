#include "platform/network/OVLoopbackNames.h"

#include <QHostAddress>

bool OVLoopbackNames::isLoopbackName(const QString &host)
{
    QString name = host;
    // A fully qualified name may end with the root's dot.
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    static const QString suffix = QStringLiteral(".localhost");
    // A label is needed in front of the suffix (".localhost" alone is no name).
    return name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive)
           && name.at(name.size() - suffix.size() - 1) != QLatin1Char('.');
}

QString OVLoopbackNames::connectAddress(const QString &host)
{
    return isLoopbackName(host) ? QHostAddress(QHostAddress::LocalHost).toString() : host;
}
