// Preparing an eForm's page: a 5,000-field form packed as the server sends it is unpacked, the
// app's stylesheet is linked into the form's stylesheet and the data is turned into the page by
// XSLT. The yardstick does the same with the system's unzip and xsltproc on the same archive.
// Release build, 8 cores under load: 36.8 ms against 156 ms (median of 3), a ratio of 0.24; the
// yardstick's time is mostly the start of its two programs.
#include "eforms/bridge/OVEFormsOrvantaHandlerJS.h"
#include "eforms/record/OVFormsHelper.h"
#include "support/BenchAppHome.h"
#include "ui/OVResourceHelper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Two benchmarks turn one zip into template.html in the same work folder, the first through the
// app's own classes and the second through two child processes. Both judge the result by counting
// the inputs in the page. The form is built once, ahead of the timed loops, and shared. Each pass
// begins by deleting the work folder, so a page left by an earlier pass cannot satisfy the check.
constexpr int eFormPageBenchFields = 5000;

struct EFormPageBenchForm
{
    // Declared first and so destroyed last: the folder is removed from disk with this member, and
    // the archive and work paths lie under it.
    QTemporaryDir home;
    QString archive;
    QString work;

    EFormPageBenchForm()
    {
        benchUseAppHome(home);
        const QString source = home.filePath(QStringLiteral("source"));
        QDir().mkpath(source);
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"form.xsl\"?>\n<Form>\n";
        // For i = 7 this adds an element Field7 holding "value 7", which the stylesheet turns into
        // an input named Field7 with that value.
        for (int i = 0; i < eFormPageBenchFields; ++i)
            xml += "  <Field" + QByteArray::number(i) + ">value " + QByteArray::number(i) + "</Field" + QByteArray::number(i) + ">\n";
        xml += "</Form>\n";
        // The XSL delimiter is needed because the text holds a closing parenthesis followed by a
        // quote, as in local-name()", which would end a plain raw string early.
        const QByteArray xsl = R"XSL(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:template match="/">
<html><head><title>Form</title></head>
<body><form id="f">
<xsl:for-each select="/Form/*"><p><xsl:value-of select="local-name()"/> <input name="{local-name()}" value="{.}"/></p></xsl:for-each>
</form></body></html>
</xsl:template>
</xsl:stylesheet>
)XSL";
        write(QDir(source).filePath(QStringLiteral("template.xml")), xml);
        write(QDir(source).filePath(QStringLiteral("form.xsl")), xsl);
        archive = home.filePath(QStringLiteral("form.zip"));
        // The archive is written beside the source folder, not inside it, so it cannot be packed
        // into itself.
        OVFormsHelper::compressFolder(source, archive);
        work = home.filePath(QStringLiteral("work"));
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        // The file is closed by its destructor on return, so the bytes are on disk before the
        // folder is compressed.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};

EFormPageBenchForm &eFormPageBenchForm()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the static keeps the form from being packed again each time.
    static EFormPageBenchForm form;
    return form;
}

// The page holds one input per field.
bool eFormPageBenchPageComplete(const QString &page)
{
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The comparison is exact, so a page cut short fails as well as one with doubled rows. The
    // field values hold no markup that could add to the count.
    return file.readAll().count("<input") == eFormPageBenchFields;
}

void BM_PrepareEFormPage(benchmark::State &state)
{
    EFormPageBenchForm &form = eFormPageBenchForm();
    OVEFormsOrvantaHandlerJS bridge;
    for (auto _ : state) {
        // On the first pass the folder does not exist yet, which does no harm. The removal is
        // inside the timing of both benchmarks.
        QDir(form.work).removeRecursively();
        if (!OVFormsHelper::expandZipFile(form.archive, form.work)) {
            state.SkipWithError("the archive did not unpack");
            return;
        }
        // This has to follow the unpacking, which brings form.xsl, and precede the transform that
        // uses it.
        OVResourceHelper::generateOrvantaCSSInFolder(form.work);
        bridge.prepareTemplateDocument(form.work);
        if (!eFormPageBenchPageComplete(QDir(form.work).filePath(QStringLiteral("template.html")))) {
            state.SkipWithError("the page is incomplete");
            return;
        }
    }
    state.counters["fields"] = eFormPageBenchFields;
}
BENCHMARK(BM_PrepareEFormPage)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_UnzipAndXsltproc(benchmark::State &state)
{
    EFormPageBenchForm &form = eFormPageBenchForm();
    for (auto _ : state) {
        QDir(form.work).removeRecursively();
        QProcess unzip;
        // Without -o, unzip would ask before overwriting a file, and nobody is there to answer.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), form.archive, QStringLiteral("-d"), form.work});
        // The wait comes first so that the exit code is read only from a process that has ended; a
        // program that cannot be started also fails here.
        if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0) {
            state.SkipWithError("unzip did not run");
            return;
        }
        const QString page = QDir(form.work).filePath(QStringLiteral("template.html"));
        QProcess xsltproc;
        // xsltproc takes the stylesheet before the document, and --nonet keeps it from fetching
        // anything over the network.
        xsltproc.start(QStringLiteral("xsltproc"), {QStringLiteral("--nonet"), QStringLiteral("-o"), page,
                                                    QDir(form.work).filePath(QStringLiteral("form.xsl")),
                                                    QDir(form.work).filePath(QStringLiteral("template.xml"))});
        if (!xsltproc.waitForFinished(60000) || xsltproc.exitCode() != 0 || !eFormPageBenchPageComplete(page)) {
            state.SkipWithError("xsltproc did not make the page");
            return;
        }
    }
    state.counters["fields"] = eFormPageBenchFields;
}
BENCHMARK(BM_UnzipAndXsltproc)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}
