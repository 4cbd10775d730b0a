#pragma once

#include "documentation/screens/list/OVDocumentListConfiguration.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class OVDocumentListProgressView;
class OVSynchronizeModule;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

// The content of one document list row: icon with the "new" badge, name with the favourite
// star, the last version's information text, the line of timestamps the configuration asks for
// ("documentCellTimestamps"), revision, download ring, confirm button, and the priority stripe
// at the leading edge. A configuration never refreshes at once: the refresh runs 0.1 s later.
// Every refresh sets every mark from the document, so a reused row never keeps a mark of the
// document it showed before (a row without document or last version shows none).
//
// The row follows its document's context: a save (or a child's changes taken in) that deletes
// the document empties the row at once, and no later refresh, theme change or button reads the
// document once its context no longer holds it.
//
// Follows the documentation synchronisation's itemProgress (its change may be announced on any
// thread; the row reacts on the main thread only): a jump of 0.2 or more starts a 16 ms timer
// that drives the ring until 1; an item that reaches 1 queues every live row for a refresh
// through one throttle shared by all rows (at most 10 scheduled at a time, admitted every 0.5 s).
// Main thread.
class OVDocumentContentListView : public QWidget
{
    Q_OBJECT
public:
    explicit OVDocumentContentListView(const OVDocumentListConfiguration &configuration, QWidget *parent = nullptr);
    ~OVDocumentContentListView() override;

    const OVDocumentListConfiguration &configuration() const { return m_currentConfiguration; }
    // The configuration's document while it lives, else null.
    Document *document() const { return m_document.live(); }
    // Takes a new configuration (a reused row keeps its content view).
    void setConfiguration(const OVDocumentListConfiguration &configuration) { applyConfiguration(configuration); }
    void applyConfiguration(const OVDocumentListConfiguration &configuration);
    void scheduleRefresh(std::function<void()> completion);
    void refreshContent(std::function<void()> completion);
    void applyTheme();
    bool isConfirmationOverdue() const;

    void confirmButtonAction();
    void itemProgressDidChange();
    void updateProgressBar();

    QLabel *iconImageView() const { return m_iconImageView; }
    QLabel *iconBadgeImageView() const { return m_iconBadgeImageView; }
    QLabel *favoriteImageView() const { return m_favoriteImageView; }
    QLabel *displayNameLabel() const { return m_displayNameLabel; }
    QLabel *lastVersionInfoTextLabel() const { return m_lastVersionInfoTextLabel; }
    QLabel *revisionLabel() const { return m_revisionLabel; }
    QLabel *revisionTagImageView() const { return m_revisionTagImageView; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    OVDocumentListProgressView *downloadProgressView() const { return m_downloadProgressView; }
    QWidget *metaStackView() const { return m_metaStackView; }
    QWidget *borderLayer() const { return m_borderLayer; }
    bool isDisplayLinkRunning() const;
    // Refreshes run so far (for the throttle's users).
    int refreshCount() const { return m_refreshCount; }
    // The opacity a sub-view was given (1 when none).
    static qreal alphaOf(const QWidget *view);

    // The shared throttle.
    static int pendingRefreshCount();
    static int refreshingCount();
    static bool isRefreshTimerActive();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadContentFromLayout();
    void resetMarks();
    void addTimestampItem(Document *document, const QString &type);
    void followDocumentContext();
    void documentContextDidChange(const OVContextSaveInfo &info);
    void rebuildTimestampItems();
    void enqueueRefreshAfterDownload();
    static void processPendingRefreshes();
    static void finishPendingRefresh(OVDocumentContentListView *view);
    // The theme's look of the row: what depends on the theme alone only when the theme is not
    // the one last applied, then the priority stripe of the document shown.
    void applyRowTheme();
    OVSynchronizeModule *documentsModule() const;
    double currentItemProgress() const;
    static qreal rowAlpha(Document *document);
    static bool isConfirmationOverdue(Document *document);

    OVDocumentListConfiguration m_currentConfiguration;
    OVListedDocument m_document;
    QPointer<OVManagedObjectContext> m_followedContext;
    QList<QMetaObject::Connection> m_contextConnections;
    QWidget *m_containerView = nullptr;
    QWidget *m_backgroundView = nullptr;
    QWidget *m_mainStackView = nullptr;
    QLabel *m_iconImageView = nullptr;
    QLabel *m_iconBadgeImageView = nullptr;
    QLabel *m_favoriteImageView = nullptr;
    QLabel *m_displayNameLabel = nullptr;
    QLabel *m_lastVersionInfoTextLabel = nullptr;
    QLabel *m_revisionLabel = nullptr;
    QLabel *m_revisionTagImageView = nullptr;
    QPushButton *m_confirmButton = nullptr;
    OVDocumentListProgressView *m_downloadProgressView = nullptr;
    QWidget *m_metaStackView = nullptr;
    QHBoxLayout *m_metaLayout = nullptr;
    QWidget *m_borderLayer = nullptr;
    QTimer *m_displayLink = nullptr;
    QPointer<OVSynchronizeModule> m_documentsModule;
    int m_refreshCount = 0;
    int m_observerToken = 0;
    // The theme applied last (null: none yet, or applied anew at the next refresh).
    const void *m_themedWith = nullptr;
    // What the confirm button was last styled for.
    struct ConfirmButtonLook
    {
        const void *theme = nullptr;
        bool overdue = false;
        bool enabled = false;
        bool operator==(const ConfirmButtonLook &other) const = default;
    };
    ConfirmButtonLook m_confirmButtonLook;
    bool m_hintFontSet = false;
    // The document shown asks for a read confirmation (its confirm line is coloured).
    bool m_confirmationAsked = false;
};
