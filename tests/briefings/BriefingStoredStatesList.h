#pragma once

#include "briefings/screens/BriefingListViewController.h"

#include <QListWidget>
#include <QStringList>

// The store file tests/data/briefings/states-store.sqlite was written by the app's own store code
// before the briefing states had a type of their own, then compacted (VACUUM, page size 512):
// eleven flights XY100...XY111, each with its current briefing, departing one day apart in
// January 2026. Their stored states are "0" to "7", "9" (a text outside the eight), "" and none;
// flight XY102 ("2") also holds an older version in "7".

// The list screen's rows: "# title" for a group title, the row's text for a briefing.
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
        QStringLiteral("XY111 FRA-JFK\nXY111 · 11 Jan 2026 08:30 UTC"),
        QStringLiteral("XY110 FRA-JFK\nXY110 · 10 Jan 2026 08:30 UTC"),
        QStringLiteral("XY109 FRA-JFK\nXY109 · 09 Jan 2026 08:30 UTC"),
        QStringLiteral("XY104 FRA-JFK\nXY104 · 05 Jan 2026 08:30 UTC · failover copy"),
        QStringLiteral("XY103 FRA-JFK\nXY103 · 04 Jan 2026 08:30 UTC · active"),
        QStringLiteral("XY102 FRA-JFK\nXY102 · 03 Jan 2026 08:30 UTC · active"),
        QStringLiteral("# Recent Briefings"),
        QStringLiteral("XY101 FRA-JFK\nXY101 · 02 Jan 2026 08:30 UTC · ready"),
        QStringLiteral("XY100 FRA-JFK\nXY100 · 01 Jan 2026 08:30 UTC · info"),
        QStringLiteral("# Finalized Briefings"),
        QStringLiteral("XY105 FRA-JFK\nXY105 · 06 Jan 2026 08:30 UTC · finalized"),
        QStringLiteral("# Closed copies"),
        QStringLiteral("XY106 FRA-JFK\nXY106 · 07 Jan 2026 08:30 UTC"),
        QStringLiteral("# Archived Briefings"),
        QStringLiteral("XY107 FRA-JFK\nXY107 · 08 Jan 2026 08:30 UTC · archived"),
        QStringLiteral("XY102 FRA-JFK rev 1\nXY102 · 03 Jan 2026 08:30 UTC"),
    };
}
