// Date parsing cost of the forms the flight folder and the server replies use most.
#include "core/OVDateFormatter.h"
#include "core/XMLDateHelper.h"

#include <benchmark/benchmark.h>

// The text is built before the loop, so only the parsing is timed, and DoNotOptimize keeps the
// unused result from being dropped.
static void BM_XmlDateTimeFirstForm(benchmark::State &state)
{
    const QString text = QStringLiteral("2021-03-04T05:06:07+0000");
    for (auto _ : state)
        benchmark::DoNotOptimize(XMLDateHelper::dateFromXMLDateTime(text));
}
BENCHMARK(BM_XmlDateTimeFirstForm);

// Compared with the benchmark above, this shows what the failed attempts cost before a form fits.
static void BM_XmlDateTimeLastForm(benchmark::State &state)
{
    // Tried through all eight forms.
    const QString text = QStringLiteral("2021-03-04");
    for (auto _ : state)
        benchmark::DoNotOptimize(XMLDateHelper::dateFromXMLDateTime(text));
}
BENCHMARK(BM_XmlDateTimeLastForm);

static void BM_TolerantParse(benchmark::State &state)
{
    // Carries an offset with a colon; the moment is 04:06:07 UTC.
    const QString text = QStringLiteral("2021-03-04T05:06:07+01:00");
    for (auto _ : state)
        benchmark::DoNotOptimize(OVDateFormatter::createDateFromString(text));
}
BENCHMARK(BM_TolerantParse);

static void BM_FirstGenerationServerDate(benchmark::State &state)
{
    // Has no offset at all, unlike the text above.
    const QString text = QStringLiteral("2021-03-04T05:06:07");
    for (auto _ : state)
        benchmark::DoNotOptimize(OVDateFormatter::synchronizerDateFormatter(text));
}
BENCHMARK(BM_FirstGenerationServerDate);

static void BM_UtcDisplay(benchmark::State &state)
{
    // Read once, so the clock is not measured; fetching the formatter is, because that call stands
    // inside the loop.
    const QDateTime date = QDateTime::currentDateTimeUtc();
    for (auto _ : state)
        benchmark::DoNotOptimize(OVDateFormatter::utcDateTimeFormatter().format(date));
}
BENCHMARK(BM_UtcDisplay);

BENCHMARK_MAIN();
