// Documents between two devices: 1,000 files of 100 kB sent from A to B through the document
// collections' path (on A an attachment and a row merged per file, as the upload of a newer
// document does; on B the live query, one attachment fetch per row and the received file written
// into the target folder through a temporary sibling), both store instances syncing over TLS on
// loopback; against tar piped through socat over loopback TCP into a second tar that unpacks.
//
// Ratio: BM_PeerStoreDocumentsAToB / BM_TarThroughSocat (time per iteration).
#include "platform/peerstore/OVPeerStore.h"
#include "store/documents/OVPeerStoreDocumentFiles.h"
#include "support/BenchAppHome.h"
#include "support/TestWait.h"

#include "support/BenchPeerStore.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Each iteration builds a new pair of stores in a temporary directory, subscribes both to one
// collection and waits until each sees the other before the clock runs. The timed part attaches
// and merges the files on one store, while a live query on the other starts a fetch for each new
// name and counts the finished writes in locals captured by reference. The loop ends when those
// counts add up to the number of files. The yardstick sends files made by the same helper through
// two shell pipelines and counts what was unpacked, so an incomplete run on either side gives an
// error and not a time.
constexpr int kFiles = 1000;
constexpr int kFileBytes = 100 * 1024;

// The files of one round in a folder of their own.
QStringList writeSourceFiles(const QString &folder)
{
    QDir().mkpath(folder);
    QStringList names;
    for (int i = 0; i < kFiles; ++i) {
        // Zero-padded to four digits: 7 gives doc-0007.pdf and 999 gives doc-0999.pdf. The name is
        // also the end of the row's _id, the key of the field holding its token and the received
        // file's name, so it must stay unique.
        const QString name = QStringLiteral("doc-%1.pdf").arg(i, 4, 10, QLatin1Char('0'));
        QFile file(QDir(folder).filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(benchPatternFile(i, kFileBytes));
        names << name;
    }
    return names;
}

void BM_PeerStoreDocumentsAToB(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString target = dir.filePath(QStringLiteral("target"));
        QDir().mkpath(target);
        const QStringList names = writeSourceFiles(source);
        const QList<quint16> ports = benchFreeDiscoveryPorts();
        auto a = benchOpenPeerStore(dir.filePath(QStringLiteral("a")), ports.at(0), ports, QStringLiteral("bench-documents"));
        auto b = benchOpenPeerStore(dir.filePath(QStringLiteral("b")), ports.at(1), ports, QStringLiteral("bench-documents"));
        const QString collection = QStringLiteral("OrvantaArincDocuments");
        auto subscriptionA = a->registerSubscription(QStringLiteral("SELECT * FROM ") + collection);
        auto subscriptionB = b->registerSubscription(QStringLiteral("SELECT * FROM ") + collection);
        // Names whose fetch has begun. The live query can deliver the same row again, and without
        // this set such a row would be fetched and counted twice.
        QSet<QString> started;
        int written = 0;
        int failed = 0;
        QList<std::shared_ptr<OVPeerStoreHandle>> fetches;
        // The callback uses the counters, the set and the fetch list by reference. The handle is
        // declared after them, so an early return destroys it before they go.
        auto liveQuery = b->registerObserver(QStringLiteral("SELECT * FROM ") + collection, {}, nullptr,
                                             [&](const QList<OVPeerStoreQueryResultItem> &items) {
                                                 for (const OVPeerStoreQueryResultItem &item : items) {
                                                     const QVariantMap row = item.value();
                                                     const QString name = row.value(QStringLiteral("fileName")).toString();
                                                     // The token sits in a field named after the file
                                                     // itself. A row that has no token yet is skipped
                                                     // without being marked as started, so a later
                                                     // delivery of it is still picked up.
                                                     if (started.contains(name) || !OVPeerStoreAttachmentToken::isToken(row.value(name)))
                                                         continue;
                                                     started.insert(name);
                                                     // The name is captured by value because it belongs
                                                     // to one turn of the loop, and the event may come
                                                     // after that turn is over.
                                                     fetches << b->fetchAttachment(row.value(name), nullptr, [&, name](const OVPeerStoreAttachmentFetchEvent &event) {
                                                         // Other event types change neither counter, so a
                                                         // fetch that never completes keeps the sum short and
                                                         // the wait below runs to its limit.
                                                         if (event.type != OVPeerStoreAttachmentFetchEvent::Type::Completed)
                                                             return;
                                                         if (OVPeerStoreDocumentFiles::writeReceivedFile(target, name, event.attachment))
                                                             ++written;
                                                         else
                                                             ++failed;
                                                     });
                                                 }
                                             });
        a->startSync();
        b->startSync();
        if (!TestWait::until([&] { return !a->presenceGraph().remotePeers.isEmpty() && !b->presenceGraph().remotePeers.isEmpty(); }, 20000)) {
            state.SkipWithError("the instances did not meet");
            return;
        }
        TestWait::processEventsFor(100);
        state.ResumeTiming();

        for (int i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            // The same date goes in twice: as text in the attachment's metadata and as a number in
            // the row.
            const auto token = a->newAttachment(QDir(source).filePath(name), {{QStringLiteral("modifiedDate"), QStringLiteral("1700000000.0")}});
            QVariantMap row{{QStringLiteral("_id"), QStringLiteral("S/B.effLOOSE") + name},
                            {QStringLiteral("modifiedDate"), 1700000000.0},
                            {QStringLiteral("fileName"), name},
                            {QStringLiteral("briefingPeerStoreID"), QStringLiteral("BP1")}};
            // Without a token the row is still stored, but the observer passes over it. The count
            // then stays below 1,000 and the run ends as an error.
            if (token)
                row.insert(name, *token);
            a->execute(QStringLiteral("INSERT INTO %1 DOCUMENTS (:doc) ON ID CONFLICT DO MERGE").arg(collection), {{QStringLiteral("doc"), row}});
            if (i % 50 == 0)
                QCoreApplication::processEvents(); // let the session send while writing, as the app's loop would
        }
        // Failures count towards the end of the wait: 998 written and 2 failed make 1,000, so the
        // wait stops at once and the second condition rejects the run.
        if (!TestWait::until([&] { return written + failed == kFiles; }, 600000) || failed > 0) {
            state.SkipWithError("not every file reached the other instance");
            return;
        }
        // Closing both stores is not part of the transfer, so the clock stands still for it. The
        // fetches and the live query go first, while the stores they came from still exist. The
        // timer has to run again before the loop turns, because the library pauses it itself at
        // the end.
        state.PauseTiming();
        fetches.clear();
        liveQuery.reset();
        a.reset();
        b.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = kFiles;
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileBytes);
}
// Wall-clock time, since much of the work is waiting for the other side, which the CPU time of
// this thread would not show.
BENCHMARK(BM_PeerStoreDocumentsAToB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TarThroughSocat(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString target = dir.filePath(QStringLiteral("target"));
        QDir().mkpath(target);
        writeSourceFiles(source);
        quint16 port = 0;
        {
            // Port 0 lets the system pick a free port. The block closes the probe at its end, so
            // that socat can listen on that port.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        state.ResumeTiming();
        QProcess receiver;
        receiver.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("socat -u TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr - | tar -xf - -C '%2'")
                                                                        .arg(port)
                                                                        .arg(target)});
        QProcess sender;
        // The sender retries until the listener is up.
        sender.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("tar -cf - -C '%1' . | socat -u - TCP:127.0.0.1:%2,retry=100,interval=0.01")
                                                                      .arg(source)
                                                                      .arg(port)});
        if (!sender.waitForFinished(120000) || sender.exitCode() != 0 || !receiver.waitForFinished(120000) || receiver.exitCode() != 0) {
            state.SkipWithError("tar through socat failed (are tar and socat installed?)");
            return;
        }
        // A shell pipeline returns the status of its last command, so a failure of the packing tar
        // does not show in the exit codes above. The count does show it: the archive is made from
        // inside the source folder, so the files land directly in the target.
        if (QDir(target).entryList(QDir::Files).size() != kFiles) {
            state.SkipWithError("not every file was unpacked");
            return;
        }
    }
    state.counters["files"] = kFiles;
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileBytes);
}
BENCHMARK(BM_TarThroughSocat)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}
