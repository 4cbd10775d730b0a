// A briefing section page of 2 MB: from the bridge's prepareDocument (the section's XML turned
// into HTML by its stylesheet) to the page revealed in the briefing page screen (loaded, styled
// night, anchors being read). The yardstick is xsltproc on the same section XML and stylesheet,
// which only writes the HTML file and shows nothing. The screen's page needs the on-demand web
// module beside the library (build the target orvanta_ondemand too).
// Release build, 8 cores under load (load average about 20), median of 3: 1214 ms against
// xsltproc's 70.5 ms, a ratio of about 17; the transformation itself is about 86 ms of it, the
// rest is the web engine loading, styling and painting the 2 MB page.
#include "briefings/model/BriefingDefinitionOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingSectionOperations.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "briefings/screens/OVBriefingWebFormViewController.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincMappingSection.h"
#include "platform/files/OVZipArchive.h"
#include "preferences/OVPreferences.h"
#include "support/BenchAppHome.h"
#include "support/BenchFlightFolder.h"
#include "support/BenchStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Multiplied with the size below, this gives 2,129,920 bytes of text, just above the 2,000,000
// byte floor that the constructor checks on the section XML. Lower either figure and the floor is
// soon missed: 37 documents hold 1,970,176 bytes.
constexpr int kBriefingPageBenchDocuments = 40;
constexpr int kBriefingPageBenchDocumentSize = 52 * 1024; // 40 of them: about 2 MB of section XML

// The names here are tied to the other fixtures: the topic pattern has to fit the MET topic of the
// flight folder, weather.xsl is the file the constructor writes beside mapping.xml, and the
// section name Weather is what the constructor searches for.
QByteArray briefingPageBenchMapping()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Mapping><Groups><Group groupID="1" name="Weather"><Sections>
 <Section sectionID="12" name="Weather" filename="weather" type="text/plain" ovViewer="Web">
  <Files><File name="weather.xsl" type="xsl/application"/></Files>
  <Topics><Topic name="^MET"/></Topics></Section>
</Sections></Group></Groups></Mapping>)";
}

// Writes an anchor, a headline and a pre block for each BriefingDocument. The style rules need a
// night or day class on the html element, which the stylesheet does not write, so the bare
// xsltproc output matches neither of them.
QByteArray briefingPageBenchStylesheet()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:template match="/">
<html><head><title>Weather</title>
<style type="text/css">html.night body { background: #1c1c1e; color: #e5e5ea; } html.day body { background: #fff; color: #000; }</style>
</head><body id="body">
<xsl:for-each select="//BriefingDocument">
<a name="{Document/@id}"><xsl:value-of select="Document/@title"/></a>
<div class="strheadline"><xsl:value-of select="Document/@title"/></div>
<pre><xsl:value-of select="Document/Text"/></pre>
</xsl:for-each>
</body></html>
</xsl:template>
</xsl:stylesheet>)";
}

QByteArray briefingPageBenchFlightFolder()
{
    QByteArray documents;
    // One arg() call fills all three places, because it replaces each occurrence of the lowest
    // marker: for i = 7 the id is W7, the file met7.txt and the title Weather report 7. The file
    // names must equal those the constructor writes.
    for (int i = 0; i < kBriefingPageBenchDocuments; ++i)
        documents += QStringLiteral("<Document id=\"W%1\" type=\"text/plain\" file=\"met%1.txt\" title=\"Weather report %1\" "
                                    "updateDateTime=\"2024-03-05T05:30:00+0000\" originalDateTime=\"2024-03-05T05:00:00+0000\">"
                                    "<Topic name=\"MET\"/></Document>")
                         .arg(i)
                         .toUtf8();
    return benchFlightFolderXML("<SubFolder title=\"Briefing\">" + documents + "</SubFolder>");
}

// A briefing whose "Weather" section is a page of about 2 MB, its files written as the sections
// list writes them when it opens the section.
struct BriefingPageBenchHome
{
    // Declared first so that it is destroyed last: the context goes before the store, and the
    // store before the folder holding its file is removed.
    QTemporaryDir home;
    std::unique_ptr<BenchStore> store;
    std::unique_ptr<OVManagedObjectContext> context;
    // Not deleted here. It stays null when the setup stops early, so test error before using it.
    BriefingSection *section = nullptr;
    QString xmlPath;
    QString xslPath;
    // Empty means the setup succeeded. A constructor returns nothing, so both benchmarks read this
    // first and skip with its text.
    QString error;

    // Builds the definition first and the briefing second, because generating the sections needs
    // an expanded definition. Each failed step leaves its reason in error and ends the setup
    // there.
    BriefingPageBenchHome()
    {
        benchUseAppHome(home);
        // Settings apart from the data: a page may read no file of the settings' folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        // Comes after the environment is set, so that folders derived from the XDG variables land
        // in the temporary directory and not in the user's own.
        OVPathUtilities::createOrvantaFolders();
        store = std::make_unique<BenchStore>(home.filePath(QStringLiteral("store.sqlite")));
        context = store->newContext();

        BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(context.get());
        definition->setPackageHash(QStringLiteral("DEF1"));
        definition->setServerPath(QStringLiteral("definition.zip"));
        definition->setDisplayName(QStringLiteral("Standard"));
        const QString definitionFiles = home.filePath(QStringLiteral("definition"));
        benchWriteFile(QDir(definitionFiles).filePath(QStringLiteral("mapping.xml")), briefingPageBenchMapping());
        benchWriteFile(QDir(definitionFiles).filePath(QStringLiteral("weather.xsl")), briefingPageBenchStylesheet());
        const QString definitionPackage = BriefingDefinitionOperations::localPath(definition);
        QDir().mkpath(QFileInfo(definitionPackage).absolutePath());
        if (!OVZipArchive::zipFolder(definitionFiles, definitionPackage)) {
            error = QStringLiteral("the definition did not pack");
            return;
        }
        // The expansion below receives only the definition, so the package's place is recorded on
        // it beforehand.
        definition->setLocalURL_(definitionPackage);
        if (!BriefingDefinitionOperations::expandArchive(definition)) {
            error = QStringLiteral("the definition did not expand");
            return;
        }

        Briefing *briefing = Briefing::insertNewObjectInContext(context.get());
        briefing->setPackageHash(QStringLiteral("BENCH"));
        briefing->setDisplayName(QStringLiteral("XY1 FRA-JFK"));
        briefing->setState(BriefingState::ActiveMaster);
        const QString eff = BriefingPackage::effWorkingFolderPath(briefing);
        benchWriteFile(QDir(eff).filePath(QStringLiteral("eff.xml")), briefingPageBenchFlightFolder());
        // Every document gets the same text, grown by whole lines until it reaches the wanted
        // size, so it overshoots by less than one line. Each line ends with the offset at which it
        // starts, which keeps the lines distinct: the first says 0, the second 69, the third 139.
        for (int i = 0; i < kBriefingPageBenchDocuments; ++i) {
            QByteArray text;
            while (text.size() < kBriefingPageBenchDocumentSize)
                text += "EDDF 050620Z 27010KT 9999 FEW030 SCT100 12/04 Q1018 NOSIG RMK line " + QByteArray::number(text.size()) + "\n";
            benchWriteFile(QDir(eff).filePath(QStringLiteral("met%1.txt").arg(i)), text);
        }
        // Runs once eff.xml and the text files it names are all on disk.
        if (!BriefingPackage::readEFFDataAtPath(briefing, eff)) {
            error = QStringLiteral("the flight folder was not read");
            return;
        }
        briefing->setLocalURL_(BriefingPackage::localPath(briefing));
        briefing->setBriefingDefinition(definition);
        BriefingOperations::generateSectionsWithBriefingDefinition(briefing, definition);
        OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
        for (BriefingSection *candidate : briefing->sections())
            if (candidate->mappingSection() && candidate->mappingSection()->name() == QLatin1String("Weather"))
                section = candidate;
        // The null test comes first, so a section that was not found never reaches the file
        // writer; both cases give the same error.
        if (!section || BriefingSectionOperations::createFileInWorkingFolder(section, BriefingPackage::temporaryFolderPath(briefing)).isEmpty()) {
            error = QStringLiteral("the section's file was not written");
            return;
        }
        context->save();
        xmlPath = BriefingSectionOperations::documentFilePath(section);
        xslPath = BriefingSectionOperations::documentXslFilePath(section);
        // Keeps a figure for a much smaller page from passing as the 2 MB one. As the last step it
        // needs no return.
        if (QFileInfo(xmlPath).size() < 2 * 1000 * 1000)
            error = QStringLiteral("the section's XML is only %1 bytes").arg(QFileInfo(xmlPath).size());
    }
};

// Built on the first call and then shared, so both benchmarks transform the same XML with the same
// stylesheet, and the setup stays outside their timed loops.
BriefingPageBenchHome &briefingPageBenchHome()
{
    static BriefingPageBenchHome home;
    return home;
}

// Tests the condition before anything else, so one that already holds returns without running
// events. Each pass handles pending events for about 5 ms at most and does not sleep when there
// are none, which keeps idle waiting out of the measured time.
bool briefingPageBenchWait(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_BriefingPageFromPrepareToRevealed(benchmark::State &state)
{
    BriefingPageBenchHome &home = briefingPageBenchHome();
    if (!home.error.isEmpty()) {
        state.SkipWithError(home.error.toStdString().c_str());
        return;
    }
    // Set before the screen exists, so the warm-up page is already made with the theme of the
    // measured ones.
    OVPreferences::sharedInstance()->setBriefingViewerTheme(QStringLiteral("night"));
    OVBriefingWebFormViewController screen;
    screen.setBriefingDetail(home.section);
    // A counter rather than a flag, so that each wait can ask for a reveal later than the ones
    // already seen.
    int revealed = 0;
    QObject::connect(&screen, &OVBriefingWebFormViewController::pageRevealed, &screen, [&revealed] { ++revealed; });
    screen.resize(1024, 768);
    screen.show();
    // The first page warms the web engine up; it is not measured.
    if (!briefingPageBenchWait([&revealed] { return revealed >= 1; }, 60000)) {
        // Tells a page that was never written from one that was written but not shown.
        const std::string why = "the first page was not revealed: " + screen.url().toString().toStdString()
                                + (QFileInfo::exists(screen.url().toLocalFile()) ? " (made)" : " (missing)");
        state.SkipWithError(why.c_str());
        return;
    }
    double transformMs = 0;
    for (auto _ : state) {
        // Read before prepareDocument, so a reveal during the call itself still counts. After a
        // single warm-up reveal this is 1, and the wait ends at 2.
        const int before = revealed;
        QElapsedTimer transform;
        transform.start();
        screen.orvantaBriefingHandlerJS()->prepareDocument();
        transformMs += transform.nsecsElapsed() / 1e6;
        if (!briefingPageBenchWait([&revealed, before] { return revealed > before; }, 60000)) {
            state.SkipWithError("the page was not revealed");
            return;
        }
    }
    state.counters["sectionXMLBytes"] = double(QFileInfo(home.xmlPath).size());
    // The share of the in-process transformation (prepareDocument returns once the file is written).
    state.counters["transformMs"] = state.iterations() ? transformMs / double(state.iterations()) : 0;
}
// Wall time is used because the web engine also works outside this thread, whose CPU time would
// miss that part.
BENCHMARK(BM_BriefingPageFromPrepareToRevealed)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_XsltprocOnTheSection(benchmark::State &state)
{
    BriefingPageBenchHome &home = briefingPageBenchHome();
    if (!home.error.isEmpty()) {
        state.SkipWithError(home.error.toStdString().c_str());
        return;
    }
    const QString page = home.home.filePath(QStringLiteral("xsltproc.html"));
    for (auto _ : state) {
        QProcess xsltproc;
        xsltproc.start(QStringLiteral("xsltproc"), {QStringLiteral("--nonet"), QStringLiteral("-o"), page, home.xslPath, home.xmlPath});
        // A program that cannot be started also makes waitForFinished return false. The size test
        // catches a run that exits with 0 but leaves a nearly empty page.
        if (!xsltproc.waitForFinished(60000) || xsltproc.exitCode() != 0 || QFileInfo(page).size() < 1000 * 1000) {
            state.SkipWithError("xsltproc did not make the page");
            return;
        }
    }
    state.counters["sectionXMLBytes"] = double(QFileInfo(home.xmlPath).size());
}
BENCHMARK(BM_XsltprocOnTheSection)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWebPages(argc, argv);
}
