#pragma once

#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "support/AssembledApp.h"
#include "support/WindowInput.h"
#include "transfer/area/OVFileItem.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"

#include <QToolButton>
#include <QWidget>

// The assembled app with the demo operator's manual replaced by a PDF of the test's choice,
// synchronised and opened by clicks as a crew member opens it.
class PdfRoadFixture : public AssembledAppFixture
{
protected:
    // Signs in, synchronises and opens the manual, both of whose revisions are the file at
    // manualPath (the demo content keeps a file it finds in its folder).
    PVViewController *openManualFrom(const QString &manualPath)
    {
        for (const QString &name : {QStringLiteral("om-a-rev1.pdf"), QStringLiteral("om-a-rev2.pdf")})
            replaceDemoContentFile(name, manualPath);
        publishDemoContent();
        if (!startApp())
            return nullptr;
        EXPECT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        EXPECT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
        return openManualByClicks();
    }

    // Documentation, the library's search for the manual's title, the manual; the reader once its
    // first page shows.
    PVViewController *openManualByClicks()
    {
        if (!openDocumentByClicks(QStringLiteral("Operations"), QStringLiteral("Operations Manual Part A")))
            return nullptr;
        PVViewController *reader = nullptr;
        EXPECT_TRUE(waitFor([&] { return (reader = findVisible<PVViewController>()) && reader->pageViewForPage(0); }, 30000))
            << visibleAlerts().join('\n').toStdString();
        return reader;
    }

    static OVNavigationController *navigationOf(QWidget *widget)
    {
        for (QWidget *up = widget; up; up = up->parentWidget())
            if (auto *navigation = qobject_cast<OVNavigationController *>(up))
                return navigation;
        return nullptr;
    }

    // The Transfer Area by its tab, and a click on the row of the file of that name (in the
    // area's folder) once the list has laid it out; false when the row never shows.
    bool openTransferFileByClicks(const QString &fileName)
    {
        waitFor([this] { return tabTitles().contains(QStringLiteral("Transfer Area")); }, 20000);
        if (!openTab(QStringLiteral("Transfer Area")))
            return false;
        auto *split = findVisible<OVTransferSplitViewController>();
        if (!split)
            return false;
        const auto row = [&] {
            const QList<OVFileItem> &items = split->filesViewController()->documentFileItems();
            for (qsizetype at = 0; at < items.size(); ++at)
                if (items.at(at).name() == fileName)
                    return int(at);
            return -1;
        };
        if (!waitFor([&] { return row() >= 0; }))
            return false;
        OVTableView *table = split->filesViewController()->tableView();
        QWidget *cell = nullptr;
        // The row where the list has laid it out.
        if (!waitFor([&] {
                cell = table->cellForRowAtIndexPath(OVIndexPath(0, row()));
                if (!cell || !cell->isVisible())
                    return false;
                const QModelIndex index = table->indexAt(cell->geometry().center());
                return index.isValid() && table->indexWidget(index) == cell && table->visualRect(index).topLeft() == cell->geometry().topLeft();
            }))
            return false;
        return WindowInput::click(cell);
    }

    // The way back of the navigation's bar (Back, Close, or the screen below's title).
    static QWidget *backButton(OVNavigationController *navigation)
    {
        for (QToolButton *button : navigation->findChildren<QToolButton *>())
            if (button->isVisible()
                && (button->text().contains(QStringLiteral("Back")) || button->text().contains(QStringLiteral("Close"))
                    || button->text().contains(QStringLiteral("Documentation"))))
                return button;
        return nullptr;
    }
};
