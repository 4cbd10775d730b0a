// The second-generation login services' JSON answers: the identity provider's token grant, the
// identity service's "users/me" and "permissions", and the access token itself, whose payload the
// session decodes to learn when it expires. Each reader gets the same bytes.
#include "support/FuzzSupport.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/OVPermissionManager.h"
#include "preferences/OVPreferences.h"

#include <QVariantMap>

namespace {

// The module list a permission answer switches, with one entry per governed module and one
// with a text "enabled" value, as older settings files hold it; set anew for every input.
QVariantList identityAnswersModules()
{
    QVariantList modules;
    bool textValue = false;
    for (const auto &row : OVPermissionManager::permissionTable()) {
        modules << QVariantMap{{QStringLiteral("name"), row.first},
                               {QStringLiteral("enabled"), textValue ? QVariant(QStringLiteral("1")) : QVariant(1)}};
        textValue = !textValue;
    }
    modules << QVariantMap{{QStringLiteral("name"), QStringLiteral("Other")}};
    return modules;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray body = FuzzSupport::bytes(data, size);
    OVAuthenticationController *controller = OVAuthenticationController::sharedAuthenticationController();

    controller->storeKeycloakTokens(body);
    controller->isAccessTokenExpired();
    OVAuthenticationController::userDetailsFromAnswer(body);

    OVPreferences::sharedInstance()->setAvailableModules(identityAnswersModules());
    for (const bool completeSet : {true, false})
        OVPermissionManager().processPermissionsAnswer(body, completeSet);

    const QString text = QString::fromUtf8(body);
    OVAuthenticationController::decodeWithJwtToken(text);
    OVAuthenticationController::tokenPayload(text);
    return 0;
}
