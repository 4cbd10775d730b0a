#include "news/OVNotificationHandler.h"

QString OVNotificationHandler::alertTextOfUserInfo(const QVariantMap &userInfo)
{
    const QVariant alert = userInfo.value(QStringLiteral("aps")).toMap().value(QStringLiteral("alert"));
    // The alert may be a text or a dictionary with a body.
    if (alert.typeId() == QMetaType::QVariantMap)
        return alert.toMap().value(QStringLiteral("body")).toString();
    return alert.toString();
}

void OVNotificationHandler::handleRemoteNotificationWithUserInfo(const QVariantMap &userInfo)
{
    const QString text = alertTextOfUserInfo(userInfo);
    if (!text.isEmpty())
        Q_EMIT messageReceived(text);
}
