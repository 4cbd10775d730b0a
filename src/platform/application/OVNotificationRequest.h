#pragma once

#include <QString>
#include <QVariantMap>

// A local notification: its content and when it is delivered (after timeInterval seconds; 0 at
// once).
struct OVNotificationRequest
{
    QString identifier;
    QString title;
    QString body;
    QString categoryIdentifier;
    bool defaultSound = false;
    double timeInterval = 0;
    QVariantMap userInfo;
};
