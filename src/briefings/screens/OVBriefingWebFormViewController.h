#pragma once

#include "platform/store/OVStoredObjectRef.h"
#include "briefings/OVBriefingScreenProtocols.h"
#include "briefings/bridge/OVBriefingOrvantaHandlerJS20.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/OVCustomDetailsViewControllerProtocol.h"
#include "ui/OVPopoverMenuViewController.h"
#include "webforms/screens/OVWebFormViewController.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BriefingDocument;
class BriefingSection;
class OVActivityIndicatorView;
class OVSegmentedControl;
class QAction;
class QLabel;
class QToolBar;
class QWidgetAction;

// The details pane that shows one briefing section as a page: its bridge turns the section's XML
// into HTML with the section's stylesheet, and the screen loads that page, styles it day or night
// (the preference "briefingViewerTheme", "day" or anything else for night) before it is revealed,
// brings the reader back to where the section was last left, lists the page's anchors, and
// offers the page as a PDF (into the transfer area or by e-mail) and for printing. While the
// peer-to-peer store brings in the section's first document, an overlay says so.
//
// The briefing screens make it, hand it the section and the split screen before it is shown, and
// may hand it another section later (it then prepares that one when shown again). The section,
// the split screen and the contents list are not owned. Main thread only.
class OVBriefingWebFormViewController : public OVWebFormViewController,
                                        public OVCustomDetailsViewControllerProtocol,
                                        public BriefingOrvantaHandlerJS20Delegate,
                                        public OVScriptMessageHandler
{
    Q_OBJECT
public:
    // The interface the briefing screens name when they make the screen.
    static QString interfaceFileName() { return QStringLiteral("OVBriefingWebFormViewController"); }
    // The name under which the page reports where the reader stopped scrolling.
    static QString scrollPositionHandlerName() { return QStringLiteral("briefingScrollPosition"); }

    explicit OVBriefingWebFormViewController(QWidget *parent = nullptr);
    ~OVBriefingWebFormViewController() override;

    // The bridge.
    void makeOrvantaHandlerJS() override;
    OVBriefingOrvantaHandlerJS20 *orvantaBriefingHandlerJS() const { return m_bridge; }

    // What the briefing screens set.
    BriefingSection *briefingDetail() const;
    void setBriefingDetail(BriefingSection *section);
    QString searchTerm() const { return m_searchTerm; }
    void setSearchTerm(const QString &term) { m_searchTerm = term; }
    OVCustomSplitViewControllerProtocol *splitViewControllerDelegate() const override;
    void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate) override;
    QString anchorToJumpImmediately() const { return m_anchorToJumpImmediately; }
    void setAnchorToJumpImmediately(const QString &name) { m_anchorToJumpImmediately = name; }

    // Bar items and their state.
    QAction *anchorsButton() const { return m_anchorsButton; }
    QWidgetAction *themeButton() const { return m_themeButton; }
    OVSegmentedControl *themeSegmentedControl() const { return m_themeSegmentedControl; }
    QToolBar *navigationBar() const { return m_navigationBar; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QString title() const;
    QList<QAction *> leftBarButtonItems() const;
    QList<QAction *> rightBarButtonItems() const;
    QList<BriefingAnchor> anchors() const { return m_anchors; }
    OVPopoverMenuViewController *anchorsMenuViewController() const { return m_anchorsMenuViewController; }
    OVActivityIndicatorView *ovActivityIndicatorView() const { return m_ovActivityIndicatorView.get(); }

    // Theme.
    void applyTheme(std::function<void()> completion = {});
    void updateThemeSegmentedControl();
    void themeSegementedControlAction();
    void receiveColorSchemeChangedNotification();
    void customizeAppearance() override;

    // Bars and title.
    virtual void configureLeftBarButtonItems();
    virtual void configureRightBarButtonItems();
    virtual void updateTitle();

    // The synchronising overlay.
    void showSynchronizingIndicatorForArincDocumentID(const QString &arincDocumentID);
    void peerStoreSynchronizeProgressUpdatedNotification(const QVariantMap &userInfo);
    void peerStoreSynchronizeFinishedNotification();

    // Anchors and documents.
    void openBriefingDocument(BriefingDocument *document);
    virtual void collectAnchors();
    void jumpToAnchorWithName(const QString &name);
    void anchorsButtonAction();

    // The bridge's delegate.
    void briefingHandlerDidFinishTransformation() override;
    OVBriefingContentsViewControllerProtocol *briefingContentsViewController() override;

    // Page loading: the page stays covered until its style is applied.
    void didStartProvisionalNavigation() override;
    void didFinishNavigation() override;
    void pageDidFinishLoading() override;
    // The reader stopped scrolling at this vertical offset of the page.
    void scrollViewDidEndDecelerating(double verticalOffset);
    void didReceiveScriptMessage(const OVScriptMessage &message) override;
    void configureWebView() override;

    // Actions.
    OVMenuItemList actionMenuItems() const override;
    void menuViewController(OVPopoverMenuViewController *menuViewController, const std::shared_ptr<OVMenuItem> &menuItem) override;
    void showSearchToolbar(bool show) override;
    // Whether a message can be written for the mail program (the mail folder can be made).
    static bool canSendMail();
    // The PDF of the page in the transfer area: "<mapping section name>.pdf" or "briefingPrint.pdf";
    // empty when the section's name is no safe file name.
    QString pdfFilePath() const;
    QString pdfSubject() const;
    void exportPDFToTransfer();
    void sendPDFPerEmail();
    void printBriefing();
    // The last snackbar's text and symbol, and where the last e-mail's message file was written.
    QString lastSnackbarText() const { return m_lastSnackbarText; }
    QString lastSnackbarImageName() const { return m_lastSnackbarImageName; }
    QString lastMailMessagePath() const { return m_lastMailMessagePath; }

Q_SIGNALS:
    // The page is shown in its style, its position restored and its anchors being read.
    void pageRevealed();
    // The anchors were read and the bars refreshed.
    void anchorsCollected();
    // An export, an e-mail or a print has ended.
    void actionFinished();

protected:
    void viewDidLoad() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The section set by the screens; null once its context or the section is gone.
    BriefingSection *section() const;
    void wireBridgeAndPrepare();
    void addPeerStoreObservers();
    void setBarItems(const QList<QAction *> &left, const QList<QAction *> &right);
    void showSnackbar(const QString &text, bool success);
    void runOnSectionContext(std::function<void()> work);
    // Writes the PDF, then calls back with its path (empty when it could not be written).
    void writeSectionPDF(std::function<void(const QString &path)> then);
    void applyBriefingColors();
    bool isDayStyle() const;

    OVBriefingOrvantaHandlerJS20 *m_bridge = nullptr;
    OVStoredObjectRef<BriefingSection> m_section;
    QString m_searchTerm;
    OVCustomSplitViewControllerProtocol *m_split = nullptr;
    QPointer<QObject> m_splitObject;
    std::optional<QString> m_changeCSSJSCommand;
    QList<BriefingAnchor> m_anchors;
    QString m_anchorToJumpImmediately;
    QAction *m_anchorsButton = nullptr;
    QWidgetAction *m_themeButton = nullptr;
    OVSegmentedControl *m_themeSegmentedControl = nullptr;
    QPointer<OVPopoverMenuViewController> m_anchorsMenuViewController;
    std::unique_ptr<OVActivityIndicatorView> m_ovActivityIndicatorView;
    QToolBar *m_navigationBar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QList<QPointer<QAction>> m_leftItems;
    QList<QPointer<QAction>> m_rightItems;
    QAction *m_fixedSpace = nullptr;
    QWidgetAction *m_titleAction = nullptr;
    QList<int> m_observerTokens;
    int m_colorObserverToken = 0;
    // Bumped by every navigation: a style completion of an older page does nothing.
    int m_pageGeneration = 0;
    // Bumped by every reading of the anchors: answers for an older reading are dropped.
    int m_anchorGeneration = 0;
    QString m_lastSnackbarText;
    QString m_lastSnackbarImageName;
    QString m_lastMailMessagePath;
};
