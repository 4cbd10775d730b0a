// The refusal of hostile XML and HTML files by the readers of outside input, beside xmllint
// --noout (--html for the page) reading the same file: an element of 200,000 attributes in
// UTF-16, the same element in an internal entity, 40 elements of 9,999 attributes, and an HTML
// page whose CDATA opening hides an element of 100,000 attributes. Each is read once.
//
// Ratio: each BM_Refuse time over its BM_Xmllint time (the refusal is to take a small fraction).
#include "platform/xml/OVHTMLText.h"
#include "platform/xml/OVXMLDocument.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QByteArray xmlHostileAttributes(int count, const char *quote)
{
    QByteArray attributes;
    attributes.reserve(count * 12);
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "=" + quote + "v" + quote;
    return attributes;
}

QByteArray xmlHostileText(int which)
{
    switch (which) {
    case 0: {
        const QByteArray ascii = "<?xml version='1.0' encoding='UTF-16'?><r><a" + xmlHostileAttributes(200000, "'") + "/></r>";
        QByteArray wide("\xFF\xFE", 2);
        for (char c : ascii)
            wide.append(c).append('\0');
        return wide;
    }
    case 1:
        return "<!DOCTYPE r [<!ENTITY e '<a" + xmlHostileAttributes(200000, "&#34;") + "/>'>]><r>&e;</r>";
    case 2: {
        QByteArray forty = "<?xml version='1.0'?><r>";
        for (int i = 0; i < 40; ++i)
            forty += "<a" + xmlHostileAttributes(9999, "'") + "/>";
        return forty + "</r>";
    }
    default:
        return "<html><body><![CDATA[><p" + xmlHostileAttributes(100000, "") + ">x</p></body></html>";
    }
}

struct XmlHostileFiles
{
    QTemporaryDir dir;
    QByteArray texts[4];
    QString paths[4];
    XmlHostileFiles()
    {
        for (int i = 0; i < 4; ++i) {
            texts[i] = xmlHostileText(i);
            paths[i] = dir.filePath(QStringLiteral("hostile-%1.xml").arg(i));
            QFile file(paths[i]);
            if (file.open(QIODevice::WriteOnly))
                file.write(texts[i]);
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
    const int which = int(state.range(0));
    const QByteArray &text = xmlHostileFiles().texts[which];
    for (auto _ : state) {
        bool refused = false;
        if (which == 3) {
            refused = OVHTMLText::textNodes(text).isEmpty();
        } else {
            OVError error;
            refused = OVXMLDocument(text, 0, &error).isNull();
        }
        if (!refused)
            state.SkipWithError("the hostile text was read");
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_Refuse)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Xmllint(benchmark::State &state)
{
    const int which = int(state.range(0));
    QStringList arguments{QStringLiteral("--noout")};
    if (which == 3)
        arguments << QStringLiteral("--html");
    arguments << xmlHostileFiles().paths[which];
    for (auto _ : state) {
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), arguments);
        if (!xmllint.waitForStarted() || !xmllint.waitForFinished(-1))
            state.SkipWithError("xmllint did not run");
    }
}
BENCHMARK(BM_Xmllint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
