#include <QCoreApplication>
#include <benchmark/benchmark.h>

// The entry point every benchmark program shares, unless it brings its own: the app's code
// expects an application object (event dispatch, paths), so one exists for the whole run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
