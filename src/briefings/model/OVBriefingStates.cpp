#include "briefings/model/OVBriefingStates.h"

#include "core/OVLocalized.h"
#include "preferences/OVPreferences.h"

QString OVBriefingStates::recentTitle()
{
    const QString preferred = OVPreferences::sharedInstance()->recentBriefingTitle();
    return preferred.isEmpty() ? OVLocalizedString("Recent Briefings") : preferred;
}

QString OVBriefingStates::failoverTitle()
{
    const QString preferred = OVPreferences::sharedInstance()->failoverCopyTitle();
    return preferred.isEmpty() ? OVLocalizedString("failover copy") : preferred;
}

unsigned OVBriefingStates::sortOrderForState(const QString &state)
{
    if (state == QLatin1String("0") || state == QLatin1String("1"))
        return 1;
    if (state == QLatin1String("5"))
        return 2;
    if (state == QLatin1String("6"))
        return 3;
    if (state == QLatin1String("7"))
        return 4;
    return 0; // "2", "3", "4" and anything unknown
}

QString OVBriefingStates::titleForSortOrder(const QString &sortOrder)
{
    if (sortOrder == QLatin1String("0"))
        return OVLocalizedString("Active Briefing");
    if (sortOrder == QLatin1String("1"))
        return recentTitle();
    if (sortOrder == QLatin1String("2"))
        return OVLocalizedString("Finalized Briefings");
    if (sortOrder == QLatin1String("3"))
        return OVLocalizedString("Closed copies");
    if (sortOrder == QLatin1String("4"))
        return OVLocalizedString("Archived Briefings");
    return QString(QLatin1String(""));
}

QString OVBriefingStates::titleForState(const QString &state)
{
    if (state == QLatin1String("4"))
        return OVLocalizedString("Active Briefing Backup");
    static const QStringList known = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                      QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")};
    if (!known.contains(state))
        return QString(QLatin1String(""));
    return titleForSortOrder(QString::number(sortOrderForState(state)));
}
