#include "support/BenchAppHome.h"

#include <QCoreApplication>

// The entry point every benchmark program shares, unless it brings its own: the app's code
// expects an application object (event dispatch, paths), so one exists for the whole run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}
