#pragma once

#include <QString>
#include <QTemporaryDir>

// A PDF of about a target number of pages made at benchmark time: every PDF manual of the
// installed Debian documentation (plain or gzipped) joined with `qpdf --pages`, again from the
// first, until the pages reach the target. Shared by the PDF benchmarks.
struct BenchJoinedPDF
{
    explicit BenchJoinedPDF(int targetPages = 1000);

    QTemporaryDir dir;
    QString joinedPath;
    int pages = 0;
    QString error;

    // qpdf --show-npages; 0 when it fails.
    static int pageCount(const QString &path);

private:
    QStringList collectSources();
    bool join(const QStringList &sources, int targetPages);
};
