#pragma once

#include "platform/store/OVStoredObjectRef.h"
#include "ui/OVCustomSplitViewController.h"

#include <QPointer>

class Briefing;
class OVBriefingActionManagerProtocol;
class QAction;

// The briefing module's two-pane screen: the briefing contents on the left, a section's page
// (or another briefing detail) on the right. Its delegate is the briefing list, which carries
// out activation and finalisation for the pages and for the screen's own bar items; it is not
// owned and must outlive the screen or be cleared first. The bar leads with Back (Escape too),
// which returns to the list; Activate and Finalize stand in it exactly while the briefing may be
// activated or finalised. Main thread only.
class OVBriefingSplitViewController : public OVCustomSplitViewController
{
    Q_OBJECT
public:
    explicit OVBriefingSplitViewController(QWidget *parent = nullptr);
    OVBriefingSplitViewController(QWidget *contentsViewController, QWidget *detailsViewController, QWidget *parent = nullptr);
    ~OVBriefingSplitViewController() override;

    OVBriefingActionManagerProtocol *briefingSplitViewControllerDelegate() const { return m_briefingDelegate; }
    void setBriefingSplitViewControllerDelegate(OVBriefingActionManagerProtocol *delegate) { m_briefingDelegate = delegate; }

    // The shown briefing as the store holds it now; null once it is gone.
    Briefing *briefing() const;
    void setBriefing(Briefing *briefing);

    QAction *backButton() const { return m_backButton; }
    QAction *activateButton() const { return m_activateButton; }
    QAction *finalizeButton() const { return m_finalizeButton; }
    // Shows Activate and Finalize as the briefing's state allows now; a briefing that is gone
    // (a sign-out, a synchronisation) closes the screen.
    void updateBriefingActions();
    // Extra items of other subsystems at the bar's trailing end (the hand-over's buttons).
    void setExtraRightBarButtons(const QList<QAction *> &items);

    // Back to the screen below in the tab's stack.
    void goBack();
    // Back to the screen below this one, whatever was opened above it.
    void close();

    QList<QAction *> defaultLeftBarButtons() override;
    QList<QAction *> defaultRightBarButtons() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void makeBriefingActions();
    void layOutBar();

    OVBriefingActionManagerProtocol *m_briefingDelegate = nullptr;
    OVStoredObjectRef<Briefing> m_briefing;
    QAction *m_backButton = nullptr;
    QAction *m_activateButton = nullptr;
    QAction *m_finalizeButton = nullptr;
    QList<QPointer<QAction>> m_extraItems;
};
