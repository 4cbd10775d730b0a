#include "authentication/OVDeviceRegistration.h"

#include "core/OVBundle.h"
#include "core/OVDeviceIdentifier.h"
#include "core/OVSystemHelper.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "preferences/OVPreferences.h"

#include <QSysInfo>

namespace {

QString registrationBundleInfo(const QString &key)
{
    const QVariant value = OVBundle::infoDictionary().value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}

OVXMLElement OVDeviceRegistration::xmlElement() const
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("WLANAddress"), OVDeviceIdentifier::MACAddress()},
        {QStringLiteral("FreeMemory"), OVSystemHelper::getFreeDiskspace()},
        {QStringLiteral("DeviceID"), preferences->deviceId()},
        {QStringLiteral("DeviceType"), QStringLiteral("iPad")},
        {QStringLiteral("OSVersion"), QSysInfo::productVersion()},
        {QStringLiteral("DeviceName"), preferences->deviceName()},
        {QStringLiteral("TokenID"), preferences->deviceToken()},
        {QStringLiteral("OrvantaDeviceID"), preferences->deviceId()},
        // The app has one version, the build's: it is the build number the server records.
        {QStringLiteral("ClientBuildNumber"), OVBundle::bundleVersion()},
        {QStringLiteral("ClientBuildDate"), registrationBundleInfo(QStringLiteral("CFBuildDate"))},
    };
    OVXMLElement record = OVXMLElement::elementWithName(QStringLiteral("RegisterDeviceXML"));
    for (const auto &value : values) {
        OVXMLElement element = OVXMLElement::elementWithName(value.first);
        if (!value.second.isEmpty())
            element.setStringValue(value.second);
        record.addChild(element);
    }
    return record;
}

void OVDeviceRegistration::registerDeviceWithCompletionHandler(Completion completion)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const OVRequestBuilder builder;
    const QString action = builder.properFunctionName(QStringLiteral("RegisterDeviceXML"));
    // The record goes in as XML, nested in the "xml" argument, not as escaped text.
    QList<OVXMLElement> arguments;
    const QStringList credentials = builder.credentialsArray();
    for (qsizetype i = 0; i + 1 < credentials.size(); i += 2)
        arguments << SOAPRequest::newElementForArgumentName(credentials.at(i + 1), credentials.at(i));
    arguments << SOAPRequest::newElementForArgumentName(QStringLiteral("xml"), xmlElement());
    SOAPRequest request = SOAPRequest::initWithServicePath(preferences->iPadManagementServicePath(),
                                                           preferences->iPadManagementContextPath(), action);
    request.setSOAPBodyForFunction(action, arguments);

    auto manager = std::make_shared<OVRequestManager>();
    manager->addWithRequest(request, [completion](const OVResponse &response) {
        OVResponse validated = response;
        const std::optional<OVError> error = validated.validate();
        if (completion)
            completion(error);
    });
}
