// Cost of reading theme colours (every screen asks on every switch) and of building the
// joined style sheet that every web content folder receives.
#include "platform/foundation/OVPropertyList.h"
#include "ui/OVThemeTable.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {
// Times three theme operations: looking up a colour by name, parsing one CSS colour text and
// building the joined style sheet. The tables come from the shipped property list, read and
// narrowed to one named theme before the loops start, so loading is not measured. An unreadable
// list or an unknown theme name gives an empty table and no error.
QVariantMap shippedTable(const QString &name)
{
    const QString text = OVThemeTable::stringFromResource(QStringLiteral("OVThemes"), QStringLiteral("plist"));
    const auto root = OVPropertyList::read(text.toUtf8());
    return root ? root->toMap().value(QStringLiteral("themes")).toMap().value(name).toMap() : QVariantMap();
}
}

static void BM_ColorForNameCss(benchmark::State &state)
{
    const OVThemeTable theme(shippedTable(QStringLiteral("night")));
    const QString key = QStringLiteral("textColor");
    for (auto _ : state)
        benchmark::DoNotOptimize(theme.colorForName(key));
}
BENCHMARK(BM_ColorForNameCss);

static void BM_ParseFunctionalCss(benchmark::State &state)
{
    // Mixes three notations in one text: an angle with its unit, percentages and a plain fraction
    // for alpha.
    const QString text = QStringLiteral("hsla(240deg, 100%, 50%, 0.5)");
    for (auto _ : state)
        benchmark::DoNotOptimize(OVThemeTable::parseCSSColor(text));
}
BENCHMARK(BM_ParseFunctionalCss);

static void BM_CssThemeString(benchmark::State &state)
{
    OVThemeTable theme(shippedTable(QStringLiteral("day")));
    theme.setName(QStringLiteral("day"));
    for (auto _ : state)
        benchmark::DoNotOptimize(theme.cssThemeString());
}
BENCHMARK(BM_CssThemeString);
