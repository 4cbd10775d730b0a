#include "briefings/screens/OVBriefingListSplitViewController.h"

#include "briefings/model/BriefingStateOperations.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "briefings/screens/BriefingListViewController.h"
#include "core/OVLocalized.h"
#include "model/Briefing.h"
#include "model/OVPersistency.h"

#include <QLabel>
#include <QLocale>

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

void OVBriefingListSplitViewController::showSummary()
{
    Briefing *active = BriefingStateOperations::activeBriefingInContext(OVPersistency::sharedPersistency()->managedObjectContext());
    if (!active) {
        m_summary->setText(OVLocalizedString("No active briefing"));
        return;
    }
    const QDateTime departure = active->scheduledTimeOfDeparture();
    QStringList lines{active->displayName(), active->flightID()};
    if (departure.isValid())
        lines << QLocale::c().toString(departure.toUTC(), QStringLiteral("dd MMM yyyy HH:mm")) + QStringLiteral(" UTC");
    lines << OVBriefingUtilities::stateTitleForBriefing(active);
    lines.removeAll(QString());
    m_summary->setText(lines.join(QLatin1Char('\n')));
}
