#pragma once

#include "platform/foundation/OVError.h"

#include <QUrl>
#include <QVariantMap>

// The way every caller hands the app a URL of its scheme or a file.
class OVAppURLHandlerProtocol
{
public:
    virtual ~OVAppURLHandlerProtocol() = default;
    virtual bool openURL(const QUrl &url, const QVariantMap &options, OVError *error = nullptr) = 0;
};
