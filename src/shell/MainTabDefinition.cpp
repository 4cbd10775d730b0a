/*
 * Holds the fixed table from which the classic shell's tabs are made.
 */
#include "shell/MainTabDefinition.h"

// The table is built on the first call and lives until the process ends, so references and
// pointers into it stay valid. Row order is tab order and matches the values of MainTabKind, but
// not the tags: memo is at index 6 with tag 10, confirmation at index 7 with tag 7. Look a row up
// by its kind or tag, not by tag minus one.
const QList<MainTabDefinition> &MainTabDefinition::allTabs()
{
    static const QList<MainTabDefinition> tabs = {
        {1, QStringLiteral("Home"), QStringLiteral("orvanta_icon_home_30px_09pt"), MainTabKind::home},
        {2, QStringLiteral("Briefings"), QStringLiteral("orvanta_icon_briefing_30px_09pt"), MainTabKind::briefings},
        {3, QStringLiteral("Documentation"), QStringLiteral("orvanta_icon_documentation_30px_09pt"), MainTabKind::documentation},
        {4, QStringLiteral("eForms"), QStringLiteral("orvanta_icon_eforms_breit_30px_09pt"), MainTabKind::eForms},
        {5, QStringLiteral("ZED OdaZozoz"), QStringLiteral("orvanta_icon_apps_30px_09pt"), MainTabKind::applications},
        {6, QStringLiteral("Notices"), QStringLiteral("orvanta_icon_notices_30px_09pt"), MainTabKind::notices},
        {10, QStringLiteral("Crew memo"), QStringLiteral("orvanta_icon_crewmemo_30px_09pt"), MainTabKind::memo},
        {7, QStringLiteral("Confirmation"), QStringLiteral("orvanta_icon_readandsign_30px_09pt"), MainTabKind::confirmation},
        {8, QStringLiteral("Transfer Area"), QStringLiteral("orvanta_icon_transfer_30px_09pt"), MainTabKind::transfer},
        {9, QStringLiteral("Web-Interface"), QStringLiteral("orvanta_icon_weblinks_30px_09pt"), MainTabKind::webLinks},
    };
    return tabs;
}
