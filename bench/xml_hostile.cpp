// The refusal of hostile XML and HTML files by the readers of outside input, beside xmllint
// --noout (--html for the pages) reading the same file: every text of the tests' table
// (tests/support/HostileTexts.h) at its full size, from the element of 200,000 attributes in
// UTF-16 to the attributes a document type adds by default and the ASCII declarations of wide
// encodings. Each is read once; xmllint is stopped after xmllintSeconds (its time is then "at
// least" that, counter stopped = 1).
//
// Ratio: each BM_Refuse time over its BM_Xmllint time (the refusal is to take a small fraction).
#include "platform/xml/OVHTMLText.h"
#include "platform/xml/OVXMLDocument.h"
#include "support/HostileTexts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int xmllintSeconds = 60;

struct XmlHostileFiles
{
    QTemporaryDir dir;
    QList<HostileTexts::Text> texts = HostileTexts::all("<ErrorCode>906</ErrorCode>");
    QStringList paths;
    XmlHostileFiles()
    {
        for (int i = 0; i < texts.size(); ++i) {
            paths << dir.filePath(QStringLiteral("hostile-%1.%2").arg(i).arg(texts.at(i).xml ? QStringLiteral("xml") : QStringLiteral("html")));
            QFile file(paths.last());
            if (file.open(QIODevice::WriteOnly))
                file.write(texts.at(i).bytes);
        }
    }
};

XmlHostileFiles &xmlHostileFiles()
{
    static XmlHostileFiles files;
    return files;
}

void BM_Refuse(benchmark::State &state)
{
    const HostileTexts::Text &text = xmlHostileFiles().texts.at(int(state.range(0)));
    state.SetLabel(text.name);
    for (auto _ : state) {
        bool refused = false;
        if (!text.xml) {
            refused = OVHTMLText::textNodes(text.bytes).isEmpty();
        } else {
            OVError error;
            refused = OVXMLDocument(text.bytes, 0, &error).isNull();
        }
        if (!refused)
            state.SkipWithError("the hostile text was read");
    }
    state.counters["bytes"] = double(text.bytes.size());
}

void BM_Xmllint(benchmark::State &state)
{
    const int which = int(state.range(0));
    const HostileTexts::Text &text = xmlHostileFiles().texts.at(which);
    state.SetLabel(text.name);
    QStringList arguments{QStringLiteral("--noout")};
    if (!text.xml)
        arguments << QStringLiteral("--html");
    arguments << xmlHostileFiles().paths.at(which);
    bool stopped = false;
    for (auto _ : state) {
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), arguments);
        if (!xmllint.waitForStarted()) {
            state.SkipWithError("xmllint did not run");
            break;
        }
        if (!xmllint.waitForFinished(xmllintSeconds * 1000)) {
            stopped = true;
            xmllint.kill();
            xmllint.waitForFinished(-1);
        }
    }
    state.counters["stopped"] = stopped ? 1 : 0;
}

void xmlHostileRows(benchmark::internal::Benchmark *benchmark)
{
    for (int i = 0; i < int(HostileTexts::all("").size()); ++i)
        benchmark->Arg(i);
}

BENCHMARK(BM_Refuse)->Apply(xmlHostileRows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Xmllint)->Apply(xmlHostileRows)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
