#pragma once

#include "platform/application/OVNotificationRequest.h"

#include <functional>

// Receives local notifications shown while the app is in front, and the user's opening of one.
class OVUserNotificationCenterDelegate
{
public:
    // Presentation options as flags: badge 1, sound 2, alert 4.
    enum PresentationOption { Badge = 1, Sound = 2, Alert = 4 };

    virtual ~OVUserNotificationCenterDelegate() = default;
    virtual void willPresentNotification(const OVNotificationRequest &request,
                                         std::function<void(int options)> completionHandler) = 0;
    virtual void didReceiveNotificationResponse(const OVNotificationRequest &request,
                                                std::function<void()> completionHandler) = 0;
};
