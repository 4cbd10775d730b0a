#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLibrary>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QThread>
#include <atomic>
#include <dlfcn.h>
#include <mutex>

QT_BEGIN_NAMESPACE
// Qt Gui's own setter of the context every context shares with (what Qt::AA_ShareOpenGLContexts
// makes while the application object is built); exported for the web engine, which sets it the
// same way when it is loaded before the application object exists.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace {

struct OnDemandModuleState
{
    std::mutex mutex;
    // Keyed by the interface's type name: the same text in the library and in the module.
    QHash<QByteArray, OVOnDemandModule::Make> makers;
    std::unique_ptr<QLibrary> library;
    bool loaded = false;
    // Read by the module's initialisers while the loading thread holds the mutex.
    std::atomic<bool> openGL{false};
};

// Never destroyed: the module's objects may outlive every static of the process.
OnDemandModuleState &onDemandModuleState()
{
    static auto *state = new OnDemandModuleState;
    return *state;
}

OVError onDemandModuleError(OVOnDemandModule::ErrorCode code, const QString &text)
{
    return OVError(OVOnDemandModule::errorDomain(), code, QStringLiteral("A part of the app could not be loaded"), text);
}

// Whether the context's OpenGL is a software rasterizer (Mesa's llvmpipe, softpipe or swrast, a
// virtual machine's, SwiftShader): the processor then does what a graphics chip would, slower than
// Qt's own painting does the same.
bool isSoftwareRasterizer(QOpenGLContext *context)
{
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface))
        return false;
    const auto *renderer = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
    const QByteArray name = QByteArray(renderer ? renderer : "").toLower();
    context->doneCurrent();
    for (const char *software : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"}) {
        if (name.contains(software))
            return true;
    }
    return false;
}

// The context the web engine's contexts and the app's windows share, made before the web engine
// loads, which reads it as it loads, as the application object makes it for
// Qt::AA_ShareOpenGLContexts: set also when the display could not make it (the web engine reads
// its format then, and draws by software). True when the display gave one that a graphics chip
// draws. An application object that made it at its start keeps its own.
bool prepareSharedOpenGLContext()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    if (QOpenGLContext *shared = QOpenGLContext::globalShareContext())
        return shared->isValid() && !isSoftwareRasterizer(shared);
    // Kept for the whole process, as the application object keeps the one it makes.
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    const bool made = context->create();
    if (!made)
        OVLog::warning(QStringLiteral("This display gives no OpenGL context: web pages are drawn by software"));
    // The attribute itself is left as it is: set after the application object, it only warns.
    // The windows' contexts and the web engine's share with this one all the same.
    qt_gl_set_global_share_context(context);
    // A window with a Qt Quick view in it (a web page) is composited through OpenGL whole, at
    // every paint of any of its widgets: with a software rasterizer that made every repaint of
    // the main window cost the processor tens of milliseconds and more (a tab switch, a progress
    // bar, a pulsing dot). There the views draw by software as well.
    if (made && isSoftwareRasterizer(context)) {
        OVLog::info(QStringLiteral("This display's OpenGL is a software rasterizer: web pages are drawn by software"));
        return false;
    }
    return made;
}

}

QString OVOnDemandModule::modulePath()
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<const void *>(&OVOnDemandModule::modulePath), &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QStringLiteral("/liborvanta_ondemand.so");
}

bool OVOnDemandModule::isLoaded()
{
    OnDemandModuleState &state = onDemandModuleState();
    std::lock_guard lock(state.mutex);
    return state.loaded;
}

bool OVOnDemandModule::hasOpenGL()
{
    return onDemandModuleState().openGL.load();
}

bool OVOnDemandModule::provide(const char *interfaceName, Make make)
{
    OnDemandModuleState &state = onDemandModuleState();
    // Makers register while the module loads, that is, inside load() on the thread that holds
    // the lock: the dynamic loader runs the module's initialisers in that call.
    state.makers.insert(QByteArray(interfaceName), make);
    return true;
}

bool OVOnDemandModule::load(OVError *error)
{
    if (isLoaded())
        return true;
    // The libraries initialise themselves as they load (the web engine reads the GL context it
    // shares with the app's windows, made just before), which must happen on the main thread: a
    // worker's first ask waits for the main thread to load the module.
    QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread()) {
        bool loaded = false;
        OVError mainError;
        QMetaObject::invokeMethod(application, [&] { loaded = loadOnThisThread(&mainError); },
                                  Qt::BlockingQueuedConnection);
        if (!loaded)
            OVError::fail(error, mainError);
        return loaded;
    }
    return loadOnThisThread(error);
}

bool OVOnDemandModule::loadOnThisThread(OVError *error)
{
    OnDemandModuleState &state = onDemandModuleState();
    std::lock_guard lock(state.mutex);
    if (state.loaded)
        return true;
    const QString path = modulePath();
    state.openGL = prepareSharedOpenGLContext();
    // Logged before the load: the heavy libraries are mapped from here on.
    OVLog::info(QStringLiteral("Loading the on-demand module"));
    auto library = std::make_unique<QLibrary>(path);
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load())
        return OVError::fail(error, onDemandModuleError(ErrorModuleNotLoaded, library->errorString()));
    state.library = std::move(library);
    state.loaded = true;
    return true;
}

void *OVOnDemandModule::make(const char *interfaceName, OVError *error)
{
    if (!load(error))
        return nullptr;
    OnDemandModuleState &state = onDemandModuleState();
    Make maker = nullptr;
    {
        std::lock_guard lock(state.mutex);
        maker = state.makers.value(QByteArray(interfaceName));
    }
    if (!maker) {
        OVError::fail(error, onDemandModuleError(ErrorNotProvided,
                                                 QStringLiteral("Nothing provides %1").arg(QString::fromLatin1(interfaceName))));
        return nullptr;
    }
    // Outside the lock: a maker may ask for other parts.
    return maker();
}
