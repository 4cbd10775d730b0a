#pragma once

#include "platform/foundation/OVError.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <variant>

// Failures of the chat's general operations. localizedDescription() is what an alert shows.
class OVPeerStoreChatAppError
{
public:
    enum class Kind { FeatureUnavailable, Unknown, QrCodeFail };

    static OVPeerStoreChatAppError featureUnavailable(const QString &text = {}) { return {Kind::FeatureUnavailable, text}; }
    static OVPeerStoreChatAppError unknown(const QString &text = {}) { return {Kind::Unknown, text}; }
    static OVPeerStoreChatAppError qrCodeFail() { return {Kind::QrCodeFail, {}}; }

    Kind kind() const { return m_kind; }
    const QString &payload() const { return m_payload; }
    // The fixed English texts; never looked up in the localisation table.
    QString localizedDescription() const;
    QString description() const { return localizedDescription(); }
    bool operator==(const OVPeerStoreChatAppError &other) const = default;

private:
    OVPeerStoreChatAppError(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload)) {}
    Kind m_kind;
    QString m_payload;
};

// Failures of image attachments, the photo library and temporary files.
class OVPeerStoreChatAttachmentError
{
public:
    enum class Kind {
        PeerStoreDataFail, MessageDocNotFound, Unknown, CreateFail, Deleted, ICloudLibraryImageFail,
        ImageDataFail, LibraryImageFail, ThumbnailCreateFail, TmpStorageCreateFail, TmpStorageWriteFail,
        TmpStorageCleanupFail
    };

    static OVPeerStoreChatAttachmentError peerStoreDataFail(const QString &text = {}) { return {Kind::PeerStoreDataFail, text}; }
    static OVPeerStoreChatAttachmentError messageDocNotFound(const QString &id) { return {Kind::MessageDocNotFound, id}; }
    static OVPeerStoreChatAttachmentError unknown(const QString &text = {}) { return {Kind::Unknown, text}; }
    static OVPeerStoreChatAttachmentError make(Kind kind) { return {kind, {}}; }

    Kind kind() const { return m_kind; }
    const QString &payload() const { return m_payload; }
    QString localizedDescription() const;
    QString description() const { return localizedDescription(); }
    bool operator==(const OVPeerStoreChatAttachmentError &other) const = default;

private:
    OVPeerStoreChatAttachmentError(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload)) {}
    Kind m_kind;
    QString m_payload;
};

// Any failure a chat operation hands back: one of the two chat errors or the store's own error,
// which shows its own description.
class OVPeerStoreChatError
{
public:
    OVPeerStoreChatError(OVPeerStoreChatAppError error) : m_value(std::move(error)) {}
    OVPeerStoreChatError(OVPeerStoreChatAttachmentError error) : m_value(std::move(error)) {}
    OVPeerStoreChatError(OVError error) : m_value(std::move(error)) {}

    QString localizedDescription() const;
    const OVPeerStoreChatAppError *appError() const { return std::get_if<OVPeerStoreChatAppError>(&m_value); }
    const OVPeerStoreChatAttachmentError *attachmentError() const { return std::get_if<OVPeerStoreChatAttachmentError>(&m_value); }
    const OVError *storeError() const { return std::get_if<OVError>(&m_value); }

private:
    std::variant<OVPeerStoreChatAppError, OVPeerStoreChatAttachmentError, OVError> m_value;
};

// One alert to show. Every alert has its own id, so two alerts of one text are two alerts.
struct OVPeerStoreChatErrorAlert
{
    QUuid id = QUuid::createUuid();
    QString message;
    std::optional<QString> title; // "Error" when absent
    std::function<void()> dismissAction;

    static OVPeerStoreChatErrorAlert forError(const OVPeerStoreChatError &error);
    QString shownTitle() const;
};

// Where a view reports an error: assigning currentAlert shows it. Main thread only.
class OVPeerStoreChatErrorHandler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<OVPeerStoreChatErrorAlert> &currentAlert() const { return m_currentAlert; }
    void setCurrentAlert(std::optional<OVPeerStoreChatErrorAlert> alert);
    void report(const OVPeerStoreChatError &error) { setCurrentAlert(OVPeerStoreChatErrorAlert::forError(error)); }
    // The alert's button: runs its dismiss action once and empties currentAlert.
    void dismiss();

Q_SIGNALS:
    void currentAlertChanged();

private:
    std::optional<OVPeerStoreChatErrorAlert> m_currentAlert;
};
