#pragma once

#include "platform/store/OVStoredObjectRef.h"
#include "model/BriefingState.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXSLTDelegate.h"
#include "webforms/bridge/OVOrvantaHandlerJS.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class Briefing;
class BriefingSection;
class OVActivityIndicatorView;
class OVBriefingActionManagerProtocol;
class OVBriefingAttachmentUploader;
class OVBriefingContentsViewControllerProtocol;
class OVConnection;
class OVInternetReachability;

// What the bridge asks of the briefing page screen.
class BriefingOrvantaHandlerJS20Delegate
{
public:
    virtual ~BriefingOrvantaHandlerJS20Delegate() = default;
    // The section's HTML file exists: the screen loads the bridge's url().
    virtual void briefingHandlerDidFinishTransformation() = 0;
    // The sections list to which section jumps of the page go; may be null.
    virtual OVBriefingContentsViewControllerProtocol *briefingContentsViewController() = 0;
};

// The page bridge of a briefing section: the base functions plus the briefing's own (notes and
// favourites of documents and anchors, section jumps, the briefing's state, entries of its
// flight folder, activation and finalisation), and the announcement of changed form files of the
// flight folder to the peer-to-peer store.
//
// The section, the delegate, the action manager and the contents list are not owned: whoever
// sets them clears them before they go (the section is dropped by itself when its context goes
// or it is deleted). File names given by a page stay inside the briefing's temporary folder.
//
// Uploads ("uploadFile", "uploadBriefing") go to the server generation the preferences name:
// the first generation's put-data address, or the second generation's attachments of the
// briefing. One upload runs at a time; both kinds answer the page when the transfer has ended,
// without blocking the main thread, and show the loader overlay meanwhile.
//
// Main thread only.
class OVBriefingOrvantaHandlerJS20 : public OVOrvantaHandlerJS, public OVXSLTDelegate
{
public:
    OVBriefingOrvantaHandlerJS20();
    ~OVBriefingOrvantaHandlerJS20() override;

    BriefingSection *briefingSection() const;
    void setBriefingSection(BriefingSection *section);
    QUrl url() const { return m_url; }
    // Why the section's page could not be made by the last prepareDocument (no stylesheet, a
    // stylesheet refused or failing, an empty result); empty when the page was made.
    QString pageError() const { return m_pageError; }
    BriefingOrvantaHandlerJS20Delegate *delegate() const { return m_delegate; }
    void setDelegate(BriefingOrvantaHandlerJS20Delegate *delegate) { m_delegate = delegate; }
    OVBriefingActionManagerProtocol *briefingActionManager() const { return m_actionManager; }
    void setBriefingActionManager(OVBriefingActionManagerProtocol *manager) { m_actionManager = manager; }

    QStringList exposedFunctionsNames() const override;
    void didReceiveScriptMessage(const OVScriptMessage &message) override;
    QString getModule() const override { return QStringLiteral("briefing"); }
    void getState(std::function<void(const QString &state)> completion) override;
    // A briefing page's posted form data is not written into the loaded file.
    bool handleSubmitedFormData(const QMap<QString, QString> &fields) override;

    // Turns the section's XML into its HTML file next to it; the delegate is told when done.
    void prepareDocument();
    void transformationDidFinished() override;

    // The page-facing operations.
    virtual void setBriefingNote(const QString &documentID, const QString &note);
    virtual void setBriefingFavorite(const QString &documentID, bool isFavorite);
    virtual void setBriefingAnchorFavorite(const QString &documentID, const QString &anchorName, const QString &displayName,
                                           bool isFavorite);
    virtual void setBriefingAnchorNote(const QString &documentID, const QString &anchorName, const QString &displayName,
                                       const QString &note);
    virtual void recreateSectionFile();
    // The briefing's state; none without section, briefing or state.
    virtual std::optional<BriefingState> briefingState() const;
    virtual bool canActivateBriefing() const;
    virtual bool canFinalizeBriefing() const;
    // Marks the flight-folder document of the file as changed (or announces it to the store).
    virtual void registerFormDataChange(const QString &fileName, const QString &templateFileName, const QVariantMap &formData);
    // Whether the message's "data" differs from the named file of the briefing's temporary folder.
    bool isFileDataChanged(Briefing *briefing, const QVariantMap &message) const;

    // Uploads.
    OVInternetReachability *internetReachability() const { return m_internetReachability.get(); }
    // The overlay and the uploader of the last second-generation upload (kept after it).
    OVActivityIndicatorView *ovActivityIndicatorView() const { return m_ovActivityIndicatorView.get(); }
    OVBriefingAttachmentUploader *attachmentUploader() const { return m_attachmentUploader.get(); }
    bool isUploadRunning() const { return m_uploadRunning; }
    // The whole briefing package ("workingDir.zip" of its temporary folder) under the given name,
    // or the briefing's time-stamped server name.
    void uploadBriefing(const QString &promiseId, const std::optional<QString> &uploadType,
                        const std::optional<QString> &uploadFileName);
    // A first-generation "uploadFile": the content (Base64 or text) or the named file of the
    // briefing's folder, sent to the put-data address.
    void uploadFileAsynchronously(const QString &fileName, const QString &uploadFileName, const QVariant &content, const QString &type,
                                  std::function<void(const std::optional<OVError> &error)> completion) override;
    // The bytes per second of a progress report: the bytes sent since the previous report over
    // the time between the two, truncated; 0 when no time has passed.
    static qint64 uploadSpeed(qint64 bytesSent, const QDateTime &previousReport, const QDateTime &now);
    // The largest file a page may upload.
    static constexpr qint64 maximumUploadSize = qint64(512) * 1024 * 1024;

protected:
    // "uploadFile" and "uploadBriefing" of a briefing page; false hands the message to the base
    // dispatcher (the first generation's "uploadFile").
    virtual bool uploadFromPage(const QString &name, const QVariantMap &body, const QString &promiseId);

private:
    bool dispatchBriefing(const QString &name, const QVariantMap &body, const QString &promiseId);
    void handleFormFileChange(const QVariantMap &body, const QString &id);
    void handleActivate(const QString &id);
    void handleFinalize(const QString &id);
    void saveIfChanged(OVManagedObjectContext *context, const char *what) const;
    Briefing *briefing() const;
    void uploadFileFromPage(const QVariantMap &body, const QString &promiseId);
    bool internetIsReachable(const QString &id);
    // The named file of the briefing's temporary folder, confined to it; none when unsafe,
    // missing or too large.
    std::optional<QByteArray> briefingFileData(const QString &fileName) const;
    // The second-generation transfer; the completion gets the error (none on success) on the
    // main thread.
    void uploadData20(const QByteArray &data, const QString &type, const QString &uploadFileName,
                      std::function<void(const std::optional<OVError> &error)> completion);
    // The first-generation transfer to the put-data address; the completion gets the error (none
    // on success) on the main thread.
    void uploadData10(const QByteArray &data, const QString &type, const QString &uploadFileName,
                      std::function<void(const std::optional<OVError> &error)> completion);
    void finishUploadData10();

    OVStoredObjectRef<BriefingSection> m_section;
    QUrl m_url;
    QString m_pageError;
    BriefingOrvantaHandlerJS20Delegate *m_delegate = nullptr;
    OVBriefingActionManagerProtocol *m_actionManager = nullptr;
    // Guards the work put on the main queue and the manager's completions past the bridge's life.
    std::unique_ptr<QObject> m_queueGuard;
    std::shared_ptr<int> m_alive;

    std::unique_ptr<OVInternetReachability> m_internetReachability;
    std::unique_ptr<OVActivityIndicatorView> m_ovActivityIndicatorView;
    std::unique_ptr<OVBriefingAttachmentUploader> m_attachmentUploader;
    bool m_uploadRunning = false;
    std::unique_ptr<OVConnection> m_connection10;
    QByteArray m_data10;
    std::function<void(const std::optional<OVError> &)> m_completion10;
};
