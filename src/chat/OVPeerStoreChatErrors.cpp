/*
 * Turns chat errors into the text an alert shows and keeps the one current alert. A reported error
 * is wrapped in an alert with its description as the message, stored by the handler and announced
 * by a signal; dismissing empties the handler again and then runs the alert's action.
 */
#include "OVPeerStoreChatErrors.h"

#include "core/OVLocalized.h"

// A non-empty payload replaces the fixed text: featureUnavailable("Off") shows "Off",
// featureUnavailable() shows "Feature not available". The QR code text ignores the payload.
QString OVPeerStoreChatAppError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::FeatureUnavailable:
        return m_payload.isEmpty() ? QStringLiteral("Feature not available") : m_payload;
    case Kind::Unknown:
        return m_payload.isEmpty() ? QStringLiteral("An unknown error occurred") : m_payload;
    case Kind::QrCodeFail:
        return QStringLiteral("QR code failed to generate for unknown reasons");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new kind lacks a text.
    return {};
}

// The payload shows in two kinds only: as the id after the message-document text, and as the whole
// text of Unknown when it is not empty.
QString OVPeerStoreChatAttachmentError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::PeerStoreDataFail:
        return OVLocalizedString("Error fetching attachment data from the peer-to-peer store");
    case Kind::MessageDocNotFound:
        return QStringLiteral("No document found for message document with id: ") + m_payload;
    case Kind::Unknown:
        return m_payload.isEmpty() ? OVLocalizedString("An unknown error occurred") : m_payload;
    case Kind::CreateFail:
        return OVLocalizedString("Error updating attachment");
    case Kind::Deleted:
        return OVLocalizedString("Attachment deleted");
    case Kind::ICloudLibraryImageFail:
        return OVLocalizedString("Error accessing image from Photos. This can occur when Bluetooth is the only "
                                 "transport and the image is not completely synced by iCloud.");
    case Kind::ImageDataFail:
        return OVLocalizedString("Unknown error occurred initializing image from data");
    case Kind::LibraryImageFail:
        return OVLocalizedString("Unknown error accessing image from Photos");
    case Kind::ThumbnailCreateFail:
        return OVLocalizedString("Error creating thumbnail image");
    case Kind::TmpStorageCreateFail:
        return OVLocalizedString("Error creating tmp storage directory");
    case Kind::TmpStorageWriteFail:
        return OVLocalizedString("Error writing attachment data to file");
    case Kind::TmpStorageCleanupFail:
        return OVLocalizedString("Error deleting tmp storage directory");
    }
    return {};
}

QString OVPeerStoreChatError::localizedDescription() const
{
    if (const auto *app = appError())
        return app->localizedDescription();
    if (const auto *attachment = attachmentError())
        return attachment->localizedDescription();
    // Dereferenced without a check because the variant has three alternatives and the other two
    // are ruled out above. A fourth alternative would need its own branch before this line.
    return storeError()->title();
}

OVPeerStoreChatErrorAlert OVPeerStoreChatErrorAlert::forError(const OVPeerStoreChatError &error)
{
    // The id comes from the member initialiser. Title and dismiss action stay empty, so the alert
    // is headed "Error" and its button only closes it.
    OVPeerStoreChatErrorAlert alert;
    alert.message = error.localizedDescription();
    return alert;
}

QString OVPeerStoreChatErrorAlert::shownTitle() const
{
    return title ? *title : OVLocalizedString("Error");
}

// Replaces the current alert without running the old one's dismiss action, and signals on every
// call, even when the value is empty before and after.
void OVPeerStoreChatErrorHandler::setCurrentAlert(std::optional<OVPeerStoreChatErrorAlert> alert)
{
    m_currentAlert = std::move(alert);
    Q_EMIT currentAlertChanged();
}

void OVPeerStoreChatErrorHandler::dismiss()
{
    if (!m_currentAlert)
        return;
    // Empties m_currentAlert before anything else runs, so listeners see no alert, a nested
    // dismiss() returns early, and a new alert set by the action is not wiped afterwards.
    const auto action = std::exchange(m_currentAlert, std::nullopt)->dismissAction;
    Q_EMIT currentAlertChanged();
    if (action)
        action();
}
