#pragma once

#include "pdfreader/Controller/PVMultiDocumentViewController.h"
#include "pdfreader/PVTabBarView.h"

#include <QPointer>

class PVTabbedViewController;

// Asked before and told after the tabs change (all optional).
class PVTabbedViewControllerDelegate
{
public:
    virtual ~PVTabbedViewControllerDelegate() = default;
    virtual bool tabbedPDFControllerShouldChangeDocuments(PVTabbedViewController *, const PVDocumentList &) { return true; }
    virtual void tabbedPDFControllerDidChangeDocuments(PVTabbedViewController *, const PVDocumentList &) {}
    virtual bool tabbedPDFControllerShouldChangeVisibleDocument(PVTabbedViewController *, const std::shared_ptr<PVDocument> &) { return true; }
    virtual void tabbedPDFControllerDidChangeVisibleDocument(PVTabbedViewController *, const std::shared_ptr<PVDocument> &) {}
    virtual bool tabbedPDFControllerShouldCloseDocument(PVTabbedViewController *, const std::shared_ptr<PVDocument> &) { return true; }
    virtual void tabbedPDFControllerDidCloseDocument(PVTabbedViewController *, const std::shared_ptr<PVDocument> &) {}
};

// The multi-document container with a tab bar: one tab per document, the shown one selected; a
// tap on a tab shows its document at its place, a close button closes it after asking the tabbed
// delegate (once). A document a link opens gets a tab of its own right of the current one. The
// tabs are kept under "kPVTabbedDocumentsPersistKey". Main thread only.
class PVTabbedViewController : public PVMultiDocumentViewController,
                               public PVMultiDocumentViewControllerDelegate,
                               public PVTabBarViewDelegate,
                               public PVTabBarViewDataSource
{
    Q_OBJECT
public:
    explicit PVTabbedViewController(PVViewController *pdfController = nullptr, QWidget *parent = nullptr);
    ~PVTabbedViewController() override;

    PVTabBarView *tabBar() const { return m_tabBar; }
    PVTabbedViewControllerDelegate *tabbedDelegate() const { return m_tabbedDelegate; }
    void setTabbedDelegate(PVTabbedViewControllerDelegate *delegate) { m_tabbedDelegate = delegate; }
    double minTabWidth() const { return m_minTabWidth; }
    void setMinTabWidth(double width);
    bool openDocumentActionInNewTab() const { return m_openDocumentActionInNewTab; }
    void setOpenDocumentActionInNewTab(bool on) { m_openDocumentActionInNewTab = on; }
    // The major version of the platform the tab bar is laid out for (18 and later: 48 points
    // above the navigation bar's bottom edge, 46 before).
    int layoutPlatformVersion() const { return m_layoutPlatformVersion; }
    void setLayoutPlatformVersion(int version) { m_layoutPlatformVersion = version; }

    void setDocuments(const PVDocumentList &documents) override { setDocuments(documents, false); }
    void setDocuments(const PVDocumentList &documents, bool animated);
    void setVisibleDocument(const std::shared_ptr<PVDocument> &document) override { setVisibleDocument(document, false, true); }
    void setVisibleDocument(const std::shared_ptr<PVDocument> &document, bool animated, bool scrollToPosition);
    void selectCurrentDocumentInTabBarAnimated(bool animated, bool scrollToPosition);
    void updateTabBarFrame();
    // Where the tab bar goes: the bottom edge of a navigation bar over the container, else the
    // top inset plus 44.
    double tabBarAnchorY() const;
    QString description() const;

    // ---- Tab bar ----
    quint64 numberOfTabsInTabBarView(PVTabBarView *tabBar) override;
    QString tabBarViewTitleForTabAtIndex(PVTabBarView *tabBar, quint64 index) override;
    void tabBarViewDidSelectTabAtIndex(PVTabBarView *tabBar, quint64 index) override;
    void tabBarViewDidSelectCloseButtonOfTabAtIndex(PVTabBarView *tabBar, quint64 index) override;

    // ---- The container's questions, answered by the tabbed delegate ----
    bool multiPDFControllerShouldChangeDocuments(PVMultiDocumentViewController *controller, const PVDocumentList &documents) override;
    void multiPDFControllerDidChangeDocuments(PVMultiDocumentViewController *controller, const PVDocumentList &old) override;

    // ---- The embedded screen's hooks ----
    bool pdfControllerShouldOpenLinkedDocument(PVViewController *controller, const std::shared_ptr<PVDocument> &document,
                                               qint64 targetPage, bool modal) override;
    void pdfControllerDidOpenLinkedDocument(PVViewController *controller, const std::shared_ptr<PVDocument> &previous) override;
    void pdfControllerDidChangeHUDVisibility(PVViewController *controller) override;

protected:
    void layoutEmbeddedScreen() override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<PVTabBarView> m_tabBar;
    PVTabbedViewControllerDelegate *m_tabbedDelegate = nullptr;
    double m_minTabWidth = 150;
    bool m_openDocumentActionInNewTab = true;
    int m_layoutPlatformVersion = 18;
    // While a tab closes, the delegate was asked already: the list change does not ask again.
    bool m_closingTab = false;
};
