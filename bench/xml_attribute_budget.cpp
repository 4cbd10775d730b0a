// The refusal of an element of 200,000 attributes (2.3 MB, an answer or eff.xml as a hostile
// server would send it) by the app's XML document reader, beside xmllint --noout on the same
// file, which reads it through libxml2's quadratic duplicate-attribute check (stopped after 60 s),
// and beside xmllint --noout on a plain file of the same size.
//
// Ratio: BM_RefuseWideElement time over BM_XmllintNooutPlainSameSize (under 1), and under a tenth
// of a second outright; BM_XmllintNooutWideElement shows what the budget saves.
#include "platform/xml/OVXMLAttributeBudget.h"
#include "platform/xml/OVXMLDocument.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct XmlBudgetBenchFiles
{
    QTemporaryDir dir;
    QByteArray wide;
    QString widePath;
    QString plainPath;
    XmlBudgetBenchFiles()
    {
        wide = "<?xml version=\"1.0\"?>\n<root><item";
        for (int i = 0; i < 200000; ++i)
            wide += " a" + QByteArray::number(i) + "=\"x\"";
        wide += "/></root>";
        QByteArray plain = "<?xml version=\"1.0\"?>\n<root>";
        for (int i = 0; plain.size() < wide.size(); ++i)
            plain += "<item a=\"" + QByteArray::number(i) + "\">x</item>";
        plain += "</root>";
        widePath = dir.filePath(QStringLiteral("wide.xml"));
        plainPath = dir.filePath(QStringLiteral("plain.xml"));
        for (const auto &[path, bytes] : {std::pair{widePath, wide}, std::pair{plainPath, plain}}) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
    }
};

XmlBudgetBenchFiles &xmlBudgetBenchFiles()
{
    static XmlBudgetBenchFiles files;
    return files;
}

void BM_RefuseWideElement(benchmark::State &state)
{
    const QByteArray &wide = xmlBudgetBenchFiles().wide;
    for (auto _ : state) {
        OVError error;
        const OVXMLDocument document(wide, 0, &error);
        if (!document.isNull() || error.code() != OVXMLAttributeBudget::errorCode)
            state.SkipWithError("the wide element was not refused");
        benchmark::DoNotOptimize(error);
    }
    state.counters["MB"] = double(wide.size()) / 1e6;
}
BENCHMARK(BM_RefuseWideElement)->Unit(benchmark::kMillisecond);

void xmlBudgetBenchXmllint(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
        if (!xmllint.waitForStarted()) {
            state.SkipWithError("xmllint is not installed");
            return;
        }
        if (!xmllint.waitForFinished(60000)) {
            xmllint.kill();
            xmllint.waitForFinished();
            state.counters["stopped_after_60s"] = 1;
        }
    }
}

void BM_XmllintNooutWideElement(benchmark::State &state)
{
    xmlBudgetBenchXmllint(state, xmlBudgetBenchFiles().widePath);
}
BENCHMARK(BM_XmllintNooutWideElement)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XmllintNooutPlainSameSize(benchmark::State &state)
{
    xmlBudgetBenchXmllint(state, xmlBudgetBenchFiles().plainPath);
}
BENCHMARK(BM_XmllintNooutPlainSameSize)->Unit(benchmark::kMillisecond);

} // namespace
