#pragma once

#include "briefings/screens/BriefingListViewController.h"

#include <QListWidget>
#include <QStringList>

// The store file tests/data/briefings/states-store.sqlite was written by the app's own store code
// before the briefing states had a type of their own, then compacted (VACUUM, page size 512):
// eleven flights XY100...XY111, each with its current briefing, departing one day apart in
// January 2026. Their stored states are "0" to "7", "9" (a text outside the eight), "" and none;
// flight XY102 ("2") also holds an older version in "7".

// The list screen's rows: "# title" for a group title, the row's text for a briefing (its name,
// its departure, its flight and state word).
inline QStringList briefingListRows(const BriefingListViewController &list)
{
    QStringList rows;
    for (int i = 0; i < list.tableView()->count(); ++i) {
        const QListWidgetItem *item = list.tableView()->item(i);
        rows << ((item->flags() & Qt::ItemIsSelectable) ? item->text() : QStringLiteral("# ") + item->text());
    }
    return rows;
}

// What the list showed of that store before the change: a text outside the eight, the empty text
// and no state sort with the active group and show no word, as they always did.
inline QStringList briefingListRowsOfTheStatesStore()
{
    return {
        QStringLiteral("# Active Briefing"),
        QStringLiteral("XY111 FRA-JFK\n11 Jan 2026 08:30 UTC\nXY111"),
        QStringLiteral("XY110 FRA-JFK\n10 Jan 2026 08:30 UTC\nXY110"),
        QStringLiteral("XY109 FRA-JFK\n09 Jan 2026 08:30 UTC\nXY109"),
        QStringLiteral("XY104 FRA-JFK\n05 Jan 2026 08:30 UTC\nXY104 · failover copy"),
        QStringLiteral("XY103 FRA-JFK\n04 Jan 2026 08:30 UTC\nXY103 · active"),
        QStringLiteral("XY102 FRA-JFK\n03 Jan 2026 08:30 UTC\nXY102 · active"),
        QStringLiteral("# Recent Briefings"),
        QStringLiteral("XY101 FRA-JFK\n02 Jan 2026 08:30 UTC\nXY101 · ready"),
        QStringLiteral("XY100 FRA-JFK\n01 Jan 2026 08:30 UTC\nXY100 · info"),
        QStringLiteral("# Finalized Briefings"),
        QStringLiteral("XY105 FRA-JFK\n06 Jan 2026 08:30 UTC\nXY105 · finalized"),
        QStringLiteral("# Closed copies"),
        QStringLiteral("XY106 FRA-JFK\n07 Jan 2026 08:30 UTC\nXY106"),
        QStringLiteral("# Archived Briefings"),
        QStringLiteral("XY107 FRA-JFK\n08 Jan 2026 08:30 UTC\nXY107 · archived"),
        QStringLiteral("XY102 FRA-JFK rev 1\n03 Jan 2026 08:30 UTC\nXY102"),
    };
}
