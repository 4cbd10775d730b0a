#pragma once

#include "pdf/ui/Controller/PVViewController.h"
#include "pdf/ui/Views/PVPageView.h"
#include "support/AssembledApp.h"
#include "ui/OVNavigationController.h"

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
};
