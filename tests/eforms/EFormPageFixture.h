#pragma once

#include "EFormsRecordFixture.h"

#include "eforms/bridge/OVEFormsOrvantaHandlerJS.h"
#include "eforms/record/OVFormsHelper.h"
#include "eforms/screens/OVEFormsWebFormDelegate.h"
#include "eforms/screens/OVEFormsWebFormViewController.h"
#include "platform/web/OVWebView.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <QUuid>

#include <memory>

// The list screen or the transfer area as the page screen sees them: every report, in order.
class RecordingEFormsDelegate : public OVEFormsWebFormDelegate
{
public:
    QList<unsigned> actions;
    void eFormsWebForm(OVEFormsWebFormViewController *, unsigned action) override { actions.append(action); }
};

// An eForm page screen on a real page: the fixture form (template.xml, form.xsl) in the eForm's
// working folder or in a transfer-area folder.
class EFormPageFixture : public EFormsRecordFixture
{
protected:
    void TearDown() override
    {
        screen.reset();
        EFormsRecordFixture::TearDown();
    }

    // A form with its files in place (or packed as its saved archive when unpacked is false).
    EReport *formWithFiles(const QString &state, bool unpacked = true)
    {
        EReport *report = newReport(state);
        if (report->ovUIID().isEmpty())
            report->setOvUIID(QUuid::createUuid().toString(QUuid::WithoutBraces));
        const QString folder = unpacked ? report->workingFolderPath() : QDir(homePath()).filePath(QStringLiteral("packing"));
        copyFixtureForm(folder);
        if (!unpacked) {
            QDir().mkpath(QFileInfo(report->zipFilePath()).absolutePath());
            EXPECT_TRUE(OVFormsHelper::compressFolder(folder, report->zipFilePath()));
        }
        return report;
    }
    void copyFixtureForm(const QString &folder)
    {
        for (const QString &name : {QStringLiteral("template.xml"), QStringLiteral("form.xsl")})
            writeFile(QDir(folder).filePath(name), readFile(fixture(QStringLiteral("page/") + name)));
    }

    // A shown screen on the eForm (or the transfer folder) whose page has loaded.
    bool openScreen(EReport *report, const QString &transferFolder = QString(), QSize size = QSize(900, 600))
    {
        screen = std::make_unique<OVEFormsWebFormViewController>();
        screen->setDelegate(&delegate);
        if (report)
            screen->orvantaEFormsHandlerJS()->setEForm(report);
        if (!transferFolder.isEmpty())
            screen->setPathToERPFolderInTransfer(transferFolder);
        screen->resize(size);
        screen->show();
        return waitForPage();
    }
    bool waitForPage()
    {
        return TestWait::until([&] {
            return screen->webView() && screen->webView()->widget()->isVisible() && !screen->rightBarButtonItems().isEmpty()
                && evaluateNow(QStringLiteral("typeof window.__calls")).toString() == QLatin1String("object");
        }, 20000);
    }
    QVariant evaluateNow(const QString &script) { return TestScreens::evaluateInPage(screen->webView(), script); }
    QStringList pageCalls() { return evaluateNow(QStringLiteral("window.__calls.join('|')")).toString().split(QLatin1Char('|'), Qt::SkipEmptyParts); }
    void setField(const QString &name, const QString &value)
    {
        evaluateNow(QStringLiteral("document.getElementsByName('%1')[0].value = '%2'; true").arg(name, value));
    }
    // Taps the bar item as a person would.
    void tap(QAction *item) { TestScreens::tapBarItem(screen->navigationBar(), item); }
    QStringList rightItemNames() const
    {
        QStringList names;
        for (QAction *item : screen->rightBarButtonItems())
            names.append(item->objectName());
        return names;
    }

    RecordingEFormsDelegate delegate;
    std::unique_ptr<OVEFormsWebFormViewController> screen;
};
