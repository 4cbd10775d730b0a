// The chat's two heavy moments. Preparing an image message from a 4032 x 3024 JPEG (decoded,
// thumbnail made, both JPEGs encoded at quality 100 and stored as attachments, both writes
// done) against ImageMagick's convert making the same thumbnail and both JPEGs from the file.
// Opening the public room of 10,000 messages by 200 users (the store read, the join with the
// senders, the list laid out and its first screen painted) against the sqlite3 shell selecting
// the same messages with their senders from the store file, ordered by their time.
#include "chat/OVPeerStoreChatDataManager.h"
#include "chat/OVPeerStoreChatLocalStoreService.h"
#include "chat/OVPeerStoreChatService.h"
#include "chat/OVPeerStoreChatViewModel.h"
#include "chat/screens/OVPeerStoreChatMessageListView.h"
#include "chat/screens/OVPeerStoreChatView.h"
#include "chat/screens/OVPeerStoreChatViewFactory.h"
#include "core/OVDateFormatter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/peerstore/OVPeerStore.h"
#include "support/BenchAppHome.h"
#include "support/BenchPeerStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

namespace {

// Returns at once when the condition already holds. Otherwise it alternates between a pass of
// events, limited to about 20 ms, and a new test, so callbacks delivered through the event loop
// can fulfil the condition. The time limit is looked at only between passes, so a long handler can
// overrun it.
bool chatBenchWait(const std::function<bool()> &condition, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

struct ChatBenchSetup
{
    QTemporaryDir home;
    QTemporaryDir tmp;
    QString photoPath;
    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVUserDefaults> defaults;
    // Holds a function returning the raw store pointer, and the raw defaults pointer. It is
    // declared after both owners so that it is destroyed before them.
    std::unique_ptr<OVPeerStoreChatDataManager> manager;
    QString storePath;
    // Set by the first fillRoom call; the image benchmarks do not need the room and never pay for
    // filling it.
    bool filled = false;

    ChatBenchSetup()
    {
        benchUseAppHome(home);
        // Sends temporary files to a directory of the setup's own, which is removed with it.
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const QList<quint16> ports = benchFreeDiscoveryPorts();
        const QString folder = QDir(home.path()).filePath(QStringLiteral("chat-store"));
        store = benchOpenPeerStore(folder, ports.at(0), {ports.at(0)});
        // The sqlite3 benchmark opens this file directly, so the name has to be the one the store
        // uses inside its folder.
        storePath = QDir(folder).filePath(QStringLiteral("peerstore.sqlite"));
        defaults = std::make_unique<OVUserDefaults>(QDir(home.path()).filePath(QStringLiteral("chat.plist")));
        OVPeerStore *instance = store.get();
        manager = std::make_unique<OVPeerStoreChatDataManager>([instance] { return instance; }, defaults.get());
        // The same id is used for the room of the image message and for the first of the 200
        // senders.
        manager->localStore()->setUserId(QStringLiteral("user-0"));

        // A photo of the camera's size, with detail, as a JPEG file.
        QImage photo(4032, 3024, QImage::Format_RGB32);
        // A fixed seed makes the same photo on every run. The unsigned multiplication wraps at 32
        // bits, which is well defined.
        quint32 seed = 7;
        for (int y = 0; y < photo.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Red rises by one every 16 columns and green every 12 rows; both end at 251, so
                // the mask never wraps them at this size. Blue is noise from the top four bits of
                // the seed: 0 to 15, times 8, gives 0 to 120. The noise gives the encoder detail
                // to work on.
                line[x] = qRgb((x / 16) & 0xff, (y / 12) & 0xff, int(seed >> 28) * 8);
            }
        }
        photoPath = QDir(home.path()).filePath(QStringLiteral("photo.jpg"));
        photo.save(photoPath, "JPEG", 92);
    }

    void fillRoom()
    {
        // exchange returns the old value while setting the new one, so only the first call fills
        // the room. Messages get fresh ids, so a second fill would add 10,000 more instead of
        // replacing the first ones.
        if (std::exchange(filled, true))
            return;
        const QString messages = OVPeerStoreChatRoom::publicRoomMessagesId();
        // At one message a minute the 10,000 span just under 7 days, so starting 30 days back
        // keeps every time in the past and every time different.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
        OVPeerStoreChatService *service = manager->p2pStore();
        // Message i is sent by user i % 200, so each user has 50 messages; message 201, for
        // example, comes from user-1. The ids must match for the join to find a sender.
        for (int u = 0; u < 200; ++u)
            service->addUser(OVPeerStoreChatUser(QStringLiteral("user-%1").arg(u), QStringLiteral("Crew %1").arg(u), QStringLiteral("Member")));
        for (int i = 0; i < 10000; ++i) {
            OVPeerStoreChatMessage message;
            message.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            message.createdOn = start.addSecs(qint64(i) * 60);
            message.roomId = QStringLiteral("public");
            message.text = QStringLiteral("Message %1 of the crew's chat, long enough to take a line or two in its bubble").arg(i);
            message.userId = QStringLiteral("user-%1").arg(i % 200);
            OVError error;
            // Writes with the chat service's own statement, but straight to the store. A failed
            // write is only logged and the loop goes on, so the room would then hold fewer
            // messages.
            if (!store->execute(OVPeerStoreChatService::upsertStatement(messages), {{QStringLiteral("doc"), message.dictionary()}}, &error))
                qWarning("message %d not written: %s", i, qPrintable(error.description()));
        }
    }
};

ChatBenchSetup &chatBenchSetup()
{
    static ChatBenchSetup setup;
    return setup;
}

void BM_PrepareImageMessage(benchmark::State &state)
{
    ChatBenchSetup &setup = chatBenchSetup();
    OVPeerStoreChatService *service = setup.manager->p2pStore();
    const OVPeerStoreChatRoom room = OVPeerStoreChatRoom::publicRoom(QStringLiteral("user-0"));
    for (auto _ : state) {
        // Decoded inside the loop because convert reads and decodes the same file in its own
        // measure.
        const QImage image(setup.photoPath);
        // The outer optional says whether the callback has come, the inner one whether it brought
        // an error. Success is therefore an outer value that holds an empty inner one, and the
        // wait must look at the outer one first.
        std::optional<std::optional<OVPeerStoreChatError>> result;
        service->createImageMessage(room, image, QString(), [&](std::optional<OVPeerStoreChatError> error) { result = error; });
        if (!chatBenchWait([&] { return result.has_value(); }) || result->has_value()) {
            state.SkipWithError("the image message was not written");
            return;
        }
    }
}
BENCHMARK(BM_PrepareImageMessage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_ImageMagickConvertSameJpegs(benchmark::State &state)
{
    ChatBenchSetup &setup = chatBenchSetup();
    // Tries the versioned ImageMagick 6 name first, then the plain one. If neither is found the
    // path stays empty, the start fails and the benchmark skips.
    QString convert = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    if (convert.isEmpty())
        convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    const QString out = QDir(setup.tmp.path()).filePath(QStringLiteral("convert"));
    QDir().mkpath(out);
    for (auto _ : state) {
        // The parenthesised part clones the decoded photo, shrinks and writes the clone, then
        // drops it, so the full-size image is left for the last file and the JPEG is decoded once.
        // Both 4032 x 3024 and 752 x 564 are 4:3, so the fit uses the whole box.
        QProcess process;
        // The thumbnail fitted to 752 x 564 pixels and the full-size image, both at quality 100.
        process.start(convert, {setup.photoPath, QStringLiteral("-quality"), QStringLiteral("100"), QStringLiteral("("),
                                QStringLiteral("+clone"), QStringLiteral("-resize"), QStringLiteral("752x564"), QStringLiteral("-write"),
                                QDir(out).filePath(QStringLiteral("thumbnail.jpg")), QStringLiteral("+delete"), QStringLiteral(")"),
                                QDir(out).filePath(QStringLiteral("large.jpg"))});
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("convert failed: ") + QString::fromUtf8(process.readAllStandardError())));
            return;
        }
    }
}
BENCHMARK(BM_ImageMagickConvertSameJpegs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_OpenChatRoom(benchmark::State &state)
{
    ChatBenchSetup &setup = chatBenchSetup();
    setup.fillRoom();
    // Created and shown before the clock starts, so the cost of a new window is not part of
    // opening the room.
    QWidget window;
    window.resize(1024, 768);
    window.show();
    qint64 rows = 0;
    qint64 viewModels = 0;
    double untilRows = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        OVPeerStoreChatView *view = OVPeerStoreChatViewFactory::makeChatView(setup.manager.get());
        OVPeerStoreChatViewFactory::present(view, &window);
        if (!chatBenchWait([&] { return view->listModel()->rowCount() == 10000; })) {
            // A count of -1 means there is no view model at all, as opposed to one that holds no
            // messages.
            const QString why = QStringLiteral("the room did not fill: %1 rows, %2 in the view model, store error %3")
                                    .arg(view->listModel()->rowCount())
                                    .arg(view->viewModel() ? view->viewModel()->messagesWithUsers().size() : -1)
                                    .arg(view->viewModel() && view->viewModel()->openError() ? view->viewModel()->openError()->localizedDescription() : QString());
            state.SkipWithError(qPrintable(why));
            return;
        }
        // Overwritten on each pass rather than summed; with one iteration per repetition it is
        // that repetition's figure.
        untilRows = double(clock.elapsed());
        // The first screen: painted once the list has laid its rows out (each painted row makes
        // its bubble's view model).
        for (int pass = 0; pass < 1000 && view->listModel()->bubbleViewModelCount() == 0; ++pass) {
            // grab paints the window into a pixmap at once, without waiting for the display. The
            // loop stops as soon as a bubble's view model exists, and after 1000 passes at the
            // latest.
            benchmark::DoNotOptimize(window.grab());
            QApplication::processEvents();
        }
        rows = view->listModel()->rowCount();
        viewModels = view->listModel()->bubbleViewModelCount();
        // Closing the view is not part of opening it, so the timer rests while the view is deleted
        // and the events left over are handled.
        state.PauseTiming();
        delete view;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["bubbles made"] = double(viewModels);
    // Of the time: the store's read and the join, until the list holds every row.
    state.counters["rows ms"] = untilRows;
}
BENCHMARK(BM_OpenChatRoom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

void BM_Sqlite3ShellSameRoom(benchmark::State &state)
{
    ChatBenchSetup &setup = chatBenchSetup();
    setup.fillRoom();
    // Messages and users share the records table, so it is joined to itself. The left join keeps a
    // message whose sender is absent, with empty names. Message 201, for example, yields Crew 1
    // and Member.
    const QString sql =
        QStringLiteral("SELECT json_extract(m.record, '$.f.text'), json_extract(m.record, '$.f.createdOn'), "
                       "json_extract(u.record, '$.f.firstName'), json_extract(u.record, '$.f.lastName') "
                       "FROM records m LEFT JOIN records u ON u.collection = 'users' AND u.id = json_extract(m.record, '$.f.userId') "
                       "WHERE m.collection = '%1' AND m.visible = 1 ORDER BY json_extract(m.record, '$.f.createdOn');")
            .arg(OVPeerStoreChatRoom::publicRoomMessagesId());
    qint64 lines = 0;
    for (auto _ : state)
        if (!benchSqlite3ReadOnly(state, setup.storePath, sql, &lines))
            return;
    state.counters["rows"] = double(lines);
}
BENCHMARK(BM_Sqlite3ShellSameRoom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

}

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}
