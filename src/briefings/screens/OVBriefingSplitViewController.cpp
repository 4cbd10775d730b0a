/*
 * Runs the bar and the life of the briefing screen within its navigation stack.
 * updateBriefingActions reads the briefing from the store, sets the visibility of Activate and
 * Finalize, and lays out the bar again; the right-hand items are chosen by that visibility, so it
 * has to be set before layOutBar. Activating and finalising go to the delegate, whose completion
 * leads back to updateBriefingActions. If the briefing has gone from the store, the same method
 * takes the screen off the stack.
 */
#include "briefings/screens/OVBriefingSplitViewController.h"

#include "briefings/OVBriefingScreenProtocols.h"
#include "core/OVLocalized.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "platform/foundation/OVMainThread.h"
#include "ui/OVKitIcons.h"
#include "ui/OVNavigationController.h"

#include <QAction>
#include <QKeyEvent>

OVBriefingSplitViewController::OVBriefingSplitViewController(QWidget *parent) : OVCustomSplitViewController(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVBriefingSplitViewController"));
    // The actions are made in the body because the overridden default-button methods read them.
    // While the base constructor runs, virtual calls reach the base's versions, so Back joins the
    // bar only with the layout that ends makeBriefingActions.
    makeBriefingActions();
}

OVBriefingSplitViewController::OVBriefingSplitViewController(QWidget *contentsViewController, QWidget *detailsViewController,
                                                             QWidget *parent)
    : OVCustomSplitViewController(contentsViewController, detailsViewController, parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVBriefingSplitViewController"));
    makeBriefingActions();
}

OVBriefingSplitViewController::~OVBriefingSplitViewController() = default;

void OVBriefingSplitViewController::makeBriefingActions()
{
    m_backButton = new QAction(OVKitIcons::iconImageWithName(QStringLiteral("backIcon")), OVLocalizedString("Back"), this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    connect(m_backButton, &QAction::triggered, this, &OVBriefingSplitViewController::goBack);

    m_activateButton = new QAction(OVLocalizedString("Activate"), this);
    m_activateButton->setObjectName(QStringLiteral("activateButton"));
    connect(m_activateButton, &QAction::triggered, this, [this] {
        Briefing *briefing = this->briefing();
        if (!m_briefingDelegate || !briefing)
            return;
        // A copy of another crew member's briefing is activated as the secondary one.
        BriefingDescription *description = briefing->briefingDescription();
        // Only an explicit false makes it a copy. A missing description or an unset isMaster is
        // activated as the master briefing.
        const bool copy = description && description->isMaster().isValid() && !description->isMaster().toBool();
        QPointer<OVBriefingSplitViewController> self = this;
        // The two results are ignored: the buttons are worked out again from the stored briefing
        // whatever the outcome. The guarded pointer covers a screen that was closed before the
        // answer came.
        const auto done = [self](bool, bool) {
            if (self)
                self->updateBriefingActions();
        };
        if (copy)
            m_briefingDelegate->activateSecondaryBriefing(briefing, done);
        else
            m_briefingDelegate->activateMasterBriefing(briefing, done);
    });
    m_finalizeButton = new QAction(OVLocalizedString("Finalize"), this);
    m_finalizeButton->setObjectName(QStringLiteral("finalizeButton"));
    connect(m_finalizeButton, &QAction::triggered, this, [this] {
        Briefing *briefing = this->briefing();
        if (!m_briefingDelegate || !briefing)
            return;
        QPointer<OVBriefingSplitViewController> self = this;
        m_briefingDelegate->finalizeBriefing(briefing, [self](bool, bool) {
            if (self)
                self->updateBriefingActions();
        });
    });
    // No briefing is set yet, so both start hidden, and this has to precede the layout, which
    // skips hidden actions.
    m_activateButton->setVisible(false);
    m_finalizeButton->setVisible(false);
    layOutBar();
}

QList<QAction *> OVBriefingSplitViewController::defaultLeftBarButtons()
{
    return QList<QAction *>{m_backButton} + OVCustomSplitViewController::defaultLeftBarButtons();
}

// The order is Activate, Finalize, extra items, then the base's own. For a briefing that can be
// finalised but not activated, the list starts with Finalize.
QList<QAction *> OVBriefingSplitViewController::defaultRightBarButtons()
{
    QList<QAction *> right;
    if (m_activateButton->isVisible())
        right.append(m_activateButton);
    if (m_finalizeButton->isVisible())
        right.append(m_finalizeButton);
    // Extra items belong to other subsystems and may be deleted there; such entries have turned
    // null and are skipped.
    for (const QPointer<QAction> &item : m_extraItems) {
        if (item)
            right.append(item);
    }
    return right + OVCustomSplitViewController::defaultRightBarButtons();
}

Briefing *OVBriefingSplitViewController::briefing() const
{
    return m_briefing.get();
}

void OVBriefingSplitViewController::setBriefing(Briefing *briefing)
{
    m_briefing = OVStoredObjectRef<Briefing>(briefing);
    updateBriefingActions();
}

void OVBriefingSplitViewController::updateBriefingActions()
{
    Briefing *briefing = this->briefing();
    // A reference that was set but yields nothing means the briefing is gone, and the screen
    // closes. A screen that never received a briefing stays open with both buttons hidden.
    if (!briefing && m_briefing.isSet()) {
        m_activateButton->setVisible(false);
        m_finalizeButton->setVisible(false);
        close();
        return;
    }
    m_activateButton->setVisible(briefing && CoreDataHelper::canActivateBriefing(briefing));
    m_finalizeButton->setVisible(briefing && CoreDataHelper::canFinalizeBriefing(briefing));
    layOutBar();
}

// Replaces the earlier extra items rather than adding to them; an empty list removes them from the
// bar.
void OVBriefingSplitViewController::setExtraRightBarButtons(const QList<QAction *> &items)
{
    m_extraItems.clear();
    for (QAction *item : items)
        m_extraItems.append(item);
    layOutBar();
}

void OVBriefingSplitViewController::layOutBar()
{
    // The bar is laid out anew from the default items, which follow the briefing's state.
    setLeftBarButtons(leftBarButtons());
    setRightBarButtons(rightBarButtons());
}

void OVBriefingSplitViewController::showEvent(QShowEvent *event)
{
    // The screen's own bar leads with Back: the stack shows no second bar above it.
    if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this))
        navigation->setNavigationBarHidden(true);
    OVCustomSplitViewController::showEvent(event);
}

void OVBriefingSplitViewController::keyPressEvent(QKeyEvent *event)
{
    // Escape, wherever the focus stands on the screen (a list or page that does not take it).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepting the event keeps Escape from travelling on to the parent widget. Escape with a
        // modifier is left to the base.
        event->accept();
        goBack();
        return;
    }
    OVCustomSplitViewController::keyPressEvent(event);
}

// Hides QWidget::close, which is not virtual: a call through a QWidget pointer runs Qt's own close
// instead. Nothing happens when the screen is not in a stack or is its root.
void OVBriefingSplitViewController::close()
{
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this);
    if (!navigation || !navigation->viewControllers().contains(this) || navigation->rootViewController() == this)
        return;
    // Whatever stands above it goes too: it shows parts of the same briefing.
    while (navigation->topViewController() != this && navigation->viewControllers().size() > 1) {
        if (QWidget *above = navigation->popViewControllerAnimated(false))
            above->deleteLater();
        else
            break;
    }
    if (navigation->topViewController() == this)
        if (QWidget *popped = navigation->popViewControllerAnimated(false))
            popped->deleteLater();
}

// Unlike close, this acts only when the screen is on top, so a screen opened above it is not
// removed by Back.
void OVBriefingSplitViewController::goBack()
{
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this);
    if (navigation && navigation->topViewController() == this && navigation->viewControllers().size() > 1)
        if (QWidget *popped = navigation->popViewControllerAnimated(true))
            popped->deleteLater(); // the screen is made anew at the next opening
}
