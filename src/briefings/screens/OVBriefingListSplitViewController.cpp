#include "briefings/screens/OVBriefingListSplitViewController.h"

#include "briefings/model/BriefingStateOperations.h"
#include "briefings/screens/BriefingListViewController.h"
#include "core/OVLocalized.h"
#include "model/Briefing.h"
#include "model/OVPersistency.h"

#include <QLabel>

OVBriefingListSplitViewController::OVBriefingListSplitViewController(QWidget *parent) : OVCustomSplitViewController(parent)
{
    setObjectName(QStringLiteral("OVBriefingListSplitViewController"));
    m_list = new BriefingListViewController;
    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("briefingSummaryLabel"));
    m_summary->setAlignment(Qt::AlignCenter);
    m_summary->setWordWrap(true);
    configureSplitViewControllerWithContentsViewController(m_list, m_summary);
    setTitle(OVLocalizedString("Briefings"));
    connect(m_list, &BriefingListViewController::briefingsReloaded, this, &OVBriefingListSplitViewController::showSummary);
    showSummary();
}

void OVBriefingListSplitViewController::viewDidLoad()
{
    OVCustomSplitViewController::viewDidLoad();
    // The device connection and the store peers are reached from the tab's own bar too. The tab
    // may be made before the app core installs the hand-over and reads the transfer modes, so
    // the items are asked for when the tab first shows.
    setRightBarButtons(BriefingListViewController::handOverBarItems(this));
}

void OVBriefingListSplitViewController::showSummary()
{
    Briefing *active = BriefingStateOperations::activeBriefingInContext(OVPersistency::sharedPersistency()->managedObjectContext());
    if (!active) {
        m_summary->setText(OVLocalizedString("No active briefing"));
        return;
    }
    const QStringList lines = QStringList{active->displayName()} + BriefingListViewController::detailsOfBriefing(active);
    m_summary->setText(lines.join(QLatin1Char('\n')));
}
