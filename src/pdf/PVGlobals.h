#pragma once

#include "platform/foundation/OVError.h"
#include "platform/icu/OVRegularExpression.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

class OVDispatchQueue;

// The PDF framework's process-wide helpers: version text, resource bundle and texts, the log
// level and the forms of its lines, assertion reports, errors of the framework's domain, class
// overrides, the device check, folder creation, tokenized paths and cached regular expressions.
// Everything here may be called from any thread; state is set once and then only read.

// ---- Log lines -------------------------------------------------------------------------------

// 0 nothing, 1 errors, 2 warnings (the start value), 3 information, 4 verbose.
qint64 PVGlobalLogLevel();
// Tests only: the framework itself never changes the level.
void PVSetGlobalLogLevel(qint64 level);

enum class PVLogKind { Error = 1, Warning = 2, Info = 3, Verbose = 4 };
// Writes one line "Error: <function>/<line> <message>" (or "Warning: ...", or without a prefix)
// to the log. Call it through the macros below, which test the level before the message is built.
void PVWriteLogLine(PVLogKind kind, const char *function, int line, const QString &message);

#define PV_LOG_AT(kind, message)                                                                    \
    do {                                                                                            \
        if (PVGlobalLogLevel() >= qint64(kind))                                                     \
            PVWriteLogLine(kind, Q_FUNC_INFO, __LINE__, (message));                                 \
    } while (false)
#define PVLogError(message) PV_LOG_AT(PVLogKind::Error, message)
#define PVLogWarning(message) PV_LOG_AT(PVLogKind::Warning, message)
#define PVLog(message) PV_LOG_AT(PVLogKind::Info, message)
#define PVLogVerbose(message) PV_LOG_AT(PVLogKind::Verbose, message)

// A broken internal precondition of a caller: one "Assertion failure: ..." line, then the process
// ends. No input data reaches these.
[[noreturn]] void PVAssertionFailure(const char *condition, const char *function, const char *file, int line,
                                     const QString &message);
#define PVAssert(condition, message)                                                                \
    do {                                                                                            \
        if (Q_UNLIKELY(!(condition)))                                                               \
            PVAssertionFailure(#condition, Q_FUNC_INFO, __FILE__, __LINE__, (message));            \
    } while (false)

// ---- Version, bundle, texts --------------------------------------------------------------------

// "ZAZUVEda 6.3.2 (904)": written into updated files and generated documents.
QString PVVersionString();
// The framework's resource folder "ZAZUVEda.bundle" among the shipped resources; empty (with one
// error line on first use) when it is missing, and then every lookup in it finds nothing.
QString PVResourceBundle();
// The text of a key from the bundle's string table for the preferred language (English as
// fallback); the key itself when no table has it. Keys are the English texts.
QString PVLocalize(const QString &key);
// The first preferred language of the user, fixed by the first call ("en" when there is none).
QString PVPreferredLocale();
// Tests: the localisation hook and the per-language override table (language → key → text),
// which nothing in the app sets.
void PVSetLocalizationBlock(std::function<std::optional<QString>(const QString &key)> block);
void PVSetLocalizationOverrides(const QHash<QString, QHash<QString, QString>> &overrides);

// ---- Errors ----------------------------------------------------------------------------------

QString PVErrorDomain();
QString PVKeychainErrorDomain();
// Logs "Error: ... Error <code>: <description>" and builds the error; written into the slot when
// one is given.
#define PVError(code, description, errorSlot) PVMakeError(Q_FUNC_INFO, __LINE__, (code), (description), (errorSlot))
OVError PVMakeError(const char *function, int line, int code, const QString &description, OVError *errorSlot);
// Builds an error carrying an underlying one, without a log line.
OVError PVErrorWithUnderlyingError(int code, const QString &description, const OVError *underlying, OVError *errorSlot);

// ---- Class overrides ---------------------------------------------------------------------------

// Framework class name → name of the app's subclass to make in its place.
using PVOverrideClassNames = QHash<QString, QString>;

// The classes that can be made by name: each registers its name, its superclass's name and, for
// the base types it may be made as, a factory. Registration happens before the classes are used.
class PVClassRegistry
{
public:
    static void registerClass(const QString &name, const QString &superclassName = {});
    static bool classExists(const QString &name);
    // Whether name is ancestor or lies below it.
    static bool isSubclassOf(const QString &name, const QString &ancestor);

    // A factory makes the class as a Base from the given constructor arguments; factories of one
    // name for different bases or argument lists live side by side.
    template <typename Base, typename... Args>
    static void registerFactory(const QString &name, std::function<Base *(Args...)> factory)
    {
        registerRawFactory(typeid(Base *(Args...)).name(), name,
                           std::make_shared<const std::function<Base *(Args...)>>(std::move(factory)));
    }
    // The object comes back as the Base* the factory made; the key holds the exact signature, so
    // the stored function is of the type cast back to.
    template <typename Base, typename... Args>
    static Base *create(const QString &name, Args... args)
    {
        const std::shared_ptr<const void> stored = factoryRaw(typeid(Base *(Args...)).name(), name);
        if (!stored)
            return nullptr;
        return (*static_cast<const std::function<Base *(Args...)> *>(stored.get()))(std::move(args)...);
    }

private:
    static void registerRawFactory(const char *signature, const QString &name, std::shared_ptr<const void> factory);
    static std::shared_ptr<const void> factoryRaw(const char *signature, const QString &name);
};

// Registers Derived under its name with its superclass and a factory that makes it as a Base.
template <typename Base, typename Derived>
void PVRegisterClass(const QString &name, const QString &superclassName)
{
    PVClassRegistry::registerClass(name, superclassName);
    PVClassRegistry::registerFactory<Base>(name, std::function<Base *()>([] { return static_cast<Base *>(new Derived()); }));
}

// The same for a class made with constructor arguments (the framework's parsers take their
// document provider, page infos their page): Args are the arguments as the framework passes them.
template <typename Base, typename Derived, typename... Args>
void PVRegisterClassWithArguments(const QString &name, const QString &superclassName)
{
    PVClassRegistry::registerClass(name, superclassName);
    PVClassRegistry::registerFactory<Base, Args...>(
        name, std::function<Base *(Args...)>([](Args... args) { return static_cast<Base *>(new Derived(std::move(args)...)); }));
}

// The name of the class to make for a framework class: the override's entry when it names a
// known class (an entry that names no class writes an error line), else the class itself.
QString PVClassForClassInDictionary(const QString &frameworkClass, const PVOverrideClassNames &overrides);
// Sets one entry (not validated); false when either name is empty.
bool PVOverrideClassWithClassInDictionary(const QString &frameworkClass, const QString &replacement,
                                          PVOverrideClassNames *overrides);
// Whether every entry names a subclass of its key (an entry of the same class passes with a
// warning). A holder refuses a whole dictionary that fails, and keeps its old one.
bool PVCheckOverrideClassNames(const PVOverrideClassNames &overrides, OVError *error = nullptr);
// Makes the class that overrides name as a Base from the arguments; null when neither it nor the
// framework class has a factory for Base with these arguments.
template <typename Base, typename... Args>
Base *PVCreateOverriddenInstance(const QString &frameworkClass, const PVOverrideClassNames &overrides, Args... args)
{
    const QString name = PVClassForClassInDictionary(frameworkClass, overrides);
    if (name != frameworkClass) {
        if (Base *made = PVClassRegistry::create<Base, Args...>(name, args...))
            return made;
        PVLogError(QStringLiteral("Error! %1 cannot be made in place of %2. Using default %2 instead.").arg(name, frameworkClass));
    }
    return PVClassRegistry::create<Base, Args...>(frameworkClass, std::move(args)...);
}

// ---- Device and animations ---------------------------------------------------------------------

// True on a device that gets the lower limits: physical memory of 180 MiB or less, or the
// user-defaults key PVForceOldDeviceDefaultsKey set (tests). Decided once per process (tests reset
// it through the app home).
bool PVIsCrappyDevice();
constexpr const char *PVForceOldDeviceDefaultsKey = "PVForceOldDeviceLimits";
// The physical-memory threshold above which a device is capable.
constexpr quint64 PVCapableDeviceMemoryBytes = 188743680;
// 0 never, 1 only on capable devices (the start value), 2 always.
qint64 PVGlobalAnimationSetting();
// Whether transitions animate: never while a screen reader runs.
bool PVAnimationsAllowed();
double PVAnimationSpeedFactor();

// ---- Dispatch, folders, paths --------------------------------------------------------------------

// Queues the function, or (async false) runs it at once on the calling thread.
void PVDispatchMaybeAsync(OVDispatchQueue *queue, bool async, std::function<void()> function);
// Creates the folder and its parents; true when something already exists there.
bool PVCreateFoldersFromPath(const QString &path);

// Expands the first token of a tokenized path in place: "/Documents", "/Cache", "/Library" and
// "/Bundle" stand for the app home's folders and the shipped resources; a token block may name
// the folder for the first component. A path without a token that does not exist is placed under
// the base (the resources folder when none). The result must lie, with ".." and links resolved,
// under the folder a token named or the base; otherwise the path is emptied. Returns whether a
// token was expanded. Paths of another device ("/var/mobile/applications/...") are emptied.
using PVPathTokenBlock = std::function<QString(const QString &component, const QString &basePath)>;
bool PVReplacePathPrefixes(QString &path, const QString &basePath = {}, const PVPathTokenBlock &tokenBlock = {});
// The expanded copy of a tokenized path; empty when there is none or it would leave its folder.
QString PVResolvePath(const QString &path, const QString &basePath = {});

// ---- Regular expressions -------------------------------------------------------------------------

// The case-insensitive expression of a pattern, compiled once and then cached; none for an empty
// pattern or one that does not compile (a warning line each time).
std::optional<OVRegularExpression> PVGetCachedRegex(const QString &pattern);
// Every match over the whole text; none for an empty pattern or text or a bad pattern.
std::optional<QList<OVRegularExpression::Match>> PVMatchesForRegex(const QString &pattern, const QString &text);
// The range of a capture group (0 is the first parenthesised group) of the first match; start -1
// when there is none.
OVRegularExpression::Range PVFirstMatchRange(const QString &pattern, const QString &text, int group);
std::optional<QString> PVFirstMatchSubstring(const QString &pattern, const QString &text, int group);
