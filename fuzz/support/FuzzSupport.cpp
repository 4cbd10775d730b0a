/*
 * Gives the fuzz targets a throwaway app home, an application object and ready-made inputs such as
 * store contexts and server answers. The first start sets the environment, then makes the
 * application and the session provider; a later start only settles. The path helpers and the store
 * context read the home made by that start, so it has to come before them. Between inputs the
 * worker pool and the event queue are drained in turn, and finish() does the last draining before
 * it deletes the application.
 */
#include "support/FuzzSupport.h"

#include "authentication/OVAuthenticationController.h"
#include "model/OVDatastoreModel.h"
#include "network/OVResponse.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdlib>

namespace {

struct FuzzHome
{
    FuzzHome()
    {
        // The managed configuration file itself is not made, only its folder, so a target can
        // write the file without creating a parent first.
        for (const char *sub : {"data", "config", "cache", "managed"})
            QDir(dir.path()).mkpath(QString::fromLatin1(sub));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        qputenv("ORVANTA_SECRET_BACKEND", "file");
        // Has to stay the same relative path as in managedConfigurationPath(), or a target would
        // write one file while the app is pointed at another.
        qputenv("ORVANTA_MANAGED_CONFIGURATION",
                QFile::encodeName(dir.filePath(QStringLiteral("managed/managed-configuration.plist"))));
        qputenv("ORVANTA_LOG_QUIET", "1");
    }

    // Initialised before the constructor body runs, which already needs its path. Deleting the
    // home removes the folder with its contents.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/orvanta-fuzz-XXXXXX")};
};

// Qt keeps references to argc and argv for the application's whole life, so these have static
// storage.
int fuzzArgc = 1;
char fuzzArgv0[] = "orvanta-fuzz";
char *fuzzArgv[] = {fuzzArgv0, nullptr};

// Null until the first start, so it also tells start() whether the process is set up.
FuzzHome *fuzzHome = nullptr;

}

namespace FuzzSupport {

namespace {

void start(bool widgets)
{
    // The kind of application is settled by the first call: initialize() after
    // initializeWithWidgets() keeps the widget application.
    if (fuzzHome) {
        settle();
        return;
    }
    // Before the application: paths are read from the environment when first asked.
    fuzzHome = new FuzzHome;
    // Exit handlers and static destructors run in reverse order, so the store coordinator, a
    // static made later, lets go of its store before this removes the folder.
    std::atexit([] {
        delete fuzzHome;
        fuzzHome = nullptr;
    });
    if (!QCoreApplication::instance()) {
        if (widgets)
            new QApplication(fuzzArgc, fuzzArgv);
        else
            new QCoreApplication(fuzzArgc, fuzzArgv);
        QCoreApplication::setApplicationName(QStringLiteral("orvanta"));
        QCoreApplication::setOrganizationName(QStringLiteral("orvanta"));
    }
    // The session is the authentication controller's, as the app's root makes it.
    OVSessionCredentials::setSessionProvider([] { return OVAuthenticationController::sharedAuthenticationController(); });
}

}

void initialize()
{
    start(false);
}

void initializeWithWidgets()
{
    start(true);
}

void settle()
{
    // Work on the pool may queue events and queued events may start work on the pool: until both
    // are quiet, within reason.
    for (int round = 0; round < 8; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        if (!QCoreApplication::instance())
            return;
        QCoreApplication::sendPostedEvents();
        // Deferred deletions are asked for by type because the general call above leaves them
        // queued when no event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An idle pool here means the events just delivered left no work running; otherwise
        // another round waits for it, up to eight in all.
        if (QThreadPool::globalInstance()->activeThreadCount() == 0)
            return;
    }
}

void finish()
{
    settle();
    // Work still running on workers (a transfer manager ending its last operation hands itself to
    // the thread pool) ends before the application and the pool go, as at the app's exit.
    OVOperationQueue::waitForExecutingOperations(5000);
    QThreadPool::globalInstance()->waitForDone(5000);
    settle();
    // Comes last because settle() delivers no events once the application is gone.
    delete QCoreApplication::instance();
}

QString rootPath()
{
    return fuzzHome->dir.path();
}

QString path(const QString &relativePath)
{
    return fuzzHome->dir.filePath(relativePath);
}

QString managedConfigurationPath()
{
    return path(QStringLiteral("managed/managed-configuration.plist")); // as the environment says
}

std::unique_ptr<OVManagedObjectContext> makeStoreContext()
{
    // Made once and shared, so every context works on the same store file.
    static const std::shared_ptr<OVPersistentStoreCoordinator> coordinator = [] {
        auto made = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        OVError error;
        if (!made->addSQLiteStore(path(QStringLiteral("store.sqlite")), OVPersistentStoreCoordinator::JournalMode::WAL,
                                  false, &error))
            qFatal("cannot open the fuzz store: %s", qPrintable(error.description()));
        return made;
    }();
    auto context = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::MainQueueConcurrencyType);
    context->setPersistentStoreCoordinator(coordinator);
    return context;
}

void keepStoreObjectsReachable(OVManagedObjectContext *context)
{
    // Untagged addresses in memory the check scans; replaced, not added to, so that it never
    // holds more than the context does now.
    static QList<OVManagedObject *> held;
    // A null context empties the list.
    held = context ? context->registeredObjects() : QList<OVManagedObject *>();
}

namespace {

constexpr int answerStatuses[] = {200, 201, 204, 302, 400, 401, 403, 404, 409, 500, 503};
constexpr int answerStatusCount = int(sizeof(answerStatuses) / sizeof(answerStatuses[0]));

// The low six bits choose among twelve outcomes, the eleven statuses and a failure. For 0x4d they
// give 13, and 13 % 12 is 1, so the status is 201; 0x0b gives 11, the failure. Empty input gives
// 200.
int answerStatusIndex(const QByteArray &input)
{
    return input.isEmpty() ? 0 : (static_cast<unsigned char>(input.at(0)) & 0x3f) % (answerStatusCount + 1);
}

}

OVResponse serverAnswer(const QByteArray &input)
{
    const unsigned char flags = input.isEmpty() ? 0 : static_cast<unsigned char>(input.at(0));
    const QByteArray rest = input.mid(1);
    const QUrl address(QStringLiteral("https://127.0.0.1/service/answer"));
    const int index = answerStatusIndex(input);
    // Tested before the table is read, since this index lies one past its end.
    if (index == answerStatusCount) {
        return OVResponse(OVURLRequest(address), std::nullopt, std::nullopt,
                          OVError(QStringLiteral("NSURLErrorDomain"), -1005, QStringLiteral("Error"),
                                  QStringLiteral("The network connection was lost.")));
    }
    const QString type = (flags & 0x40) ? QStringLiteral("text/xml; charset=utf-8") : QStringLiteral("application/json");
    const OVURLResponse head(address, answerStatuses[index],
                             {{QStringLiteral("Content-Type"), type},
                              {QStringLiteral("Content-Length"), QString::number(rest.size())}});
    // 0x80 counts only without further bytes: the single byte 0x80 is a 200 with no body, 0x00 a
    // 200 with an empty one.
    const std::optional<QByteArray> body = (flags & 0x80) && rest.isEmpty() ? std::nullopt : std::optional<QByteArray>(rest);
    return OVResponse(OVURLRequest(address), head, body, std::nullopt);
}

bool answerIsSuccess(const QByteArray &input)
{
    const int index = answerStatusIndex(input);
    return index < answerStatusCount && answerStatuses[index] >= 200 && answerStatuses[index] <= 299;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool writeFile(const QString &filePath, const QByteArray &data)
{
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure too.
    return file.write(data) == data.size();
}

}
