#pragma once

#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXSLTDelegate.h"
#include "webforms/bridge/OVOrvantaHandlerJS.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class Briefing;
class BriefingSection;
class OVBriefingActionManagerProtocol;
class OVBriefingContentsViewControllerProtocol;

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
// Main thread only.
class OVBriefingOrvantaHandlerJS20 : public OVOrvantaHandlerJS, public OVXSLTDelegate
{
public:
    OVBriefingOrvantaHandlerJS20();
    ~OVBriefingOrvantaHandlerJS20() override;

    BriefingSection *briefingSection() const;
    void setBriefingSection(BriefingSection *section);
    QUrl url() const { return m_url; }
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
    // The briefing's state text; none without section, briefing or state.
    virtual std::optional<QString> briefingState() const;
    virtual bool canActivateBriefing() const;
    virtual bool canFinalizeBriefing() const;
    // Marks the flight-folder document of the file as changed (or announces it to the store).
    virtual void registerFormDataChange(const QString &fileName, const QString &templateFileName, const QVariantMap &formData);
    // Whether the message's "data" differs from the named file of the briefing's temporary folder.
    bool isFileDataChanged(Briefing *briefing, const QVariantMap &message) const;

protected:
    // "uploadFile" and "uploadBriefing" of a briefing page; the base answers no upload here.
    virtual void uploadFromPage(const QString &name, const QVariantMap &body, const QString &promiseId);

private:
    bool dispatchBriefing(const QString &name, const QVariantMap &body, const QString &promiseId);
    void handleFormFileChange(const QVariantMap &body, const QString &id);
    void handleActivate(const QString &id);
    void handleFinalize(const QString &id);
    void saveIfChanged(OVManagedObjectContext *context, const char *what) const;
    Briefing *briefing() const;

    BriefingSection *m_section = nullptr;
    QPointer<OVManagedObjectContext> m_sectionContext;
    QUrl m_url;
    BriefingOrvantaHandlerJS20Delegate *m_delegate = nullptr;
    OVBriefingActionManagerProtocol *m_actionManager = nullptr;
    // Guards the work put on the main queue and the manager's completions past the bridge's life.
    std::unique_ptr<QObject> m_queueGuard;
    std::shared_ptr<int> m_alive;
};
