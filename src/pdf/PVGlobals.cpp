/*
 * Holds the framework's process-wide state in function-local statics (texts, class registry,
 * device check, regex cache), each next to the lock that guards it; the log level alone is a bare
 * atomic. A text lookup first settles the bundle folder and the language, then reads string tables
 * on demand, with a hook ahead of them and overrides after them. Class overrides are resolved by
 * name against the registry, and the factories are fetched from it under their signature and name.
 * The regex helpers build on each other: substring on range, range on cached expression. The locks
 * are not recursive, so code that holds one must not call a function that takes the same one.
 */
#include "pdf/PVGlobals.h"

#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVDispatchQueue.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QReadWriteLock>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace {

// Relaxed loads and stores are enough, because no other data is published through this number.
std::atomic<qint64> pvGlobalsLogLevel{2};

// ---- texts

struct PVGlobalsTexts
{
    // Guards every field below. PVResourceBundle and PVPreferredLocale lock it themselves, so they
    // have to be called before it is taken.
    QMutex mutex;
    // Kept apart from bundlePath because an empty path also means "looked for and not found". The
    // flag stops a second search and a second error line.
    bool bundleChecked = false;
    QString bundlePath;
    std::optional<QString> preferredLocale;
    std::function<std::optional<QString>(const QString &)> block;
    QHash<QString, QHash<QString, QString>> overrides;
    // language → key → text, read from the bundle on first use
    QHash<QString, std::optional<QVariantMap>> tables;
};

PVGlobalsTexts &pvGlobalsTexts()
{
    static PVGlobalsTexts texts;
    return texts;
}

// Finds one text in one language's table. A missing bundle, file, key or text all give nullopt, so
// the caller can simply move on to its next source.
std::optional<QString> pvGlobalsTableText(PVGlobalsTexts &texts, const QString &language, const QString &key)
{
    // Caller holds the mutex.
    if (texts.bundlePath.isEmpty())
        return std::nullopt;
    auto it = texts.tables.find(language);
    if (it == texts.tables.end()) {
        // For "de" this is <bundle>/de.lproj/ZAZUVEda.plist.
        const QString path = texts.bundlePath + QStringLiteral("/%1.lproj/ZAZUVEda.plist").arg(language);
        std::optional<QVariantMap> table;
        if (QFileInfo::exists(path)) {
            if (const auto value = OVPropertyList::readFile(path))
                table = value->toMap();
        }
        // A table that could not be read is stored as nullopt too, so a language without a file
        // costs one disk check and not one per lookup.
        it = texts.tables.insert(language, table);
    }
    if (!it.value() || !it.value()->contains(key))
        return std::nullopt;
    // An empty entry counts as missing; otherwise it would hide the English text or the key.
    const QString text = it.value()->value(key).toString();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// ---- classes

struct PVGlobalsClasses
{
    // Lookups share the lock, registrations take it alone.
    QReadWriteLock lock;
    // Class name → superclass name; a root class has an empty superclass. A second registration of
    // a name replaces the first.
    QHash<QString, QString> superclasses;
    // The signature in the key is what makes the cast back from void valid. The shared_ptr still
    // destroys the real function type, since it was made from that type.
    QHash<QPair<QByteArray, QString>, std::shared_ptr<const void>> factories;
};

PVGlobalsClasses &pvGlobalsClasses()
{
    static PVGlobalsClasses classes;
    return classes;
}

// ---- device check

struct PVGlobalsDevice
{
    std::mutex mutex;
    // Empty until the first check, and again after a reset.
    std::optional<bool> capable;
};

PVGlobalsDevice &pvGlobalsDevice()
{
    static PVGlobalsDevice device;
    // The static initialiser registers the hook once, however often this function is called. The
    // lambda calls this function again, so it may run only after hook is initialised, not from
    // within addResetHook.
    static const int hook = OVSharedInstances::addResetHook([] {
        std::lock_guard<std::mutex> lock(pvGlobalsDevice().mutex);
        pvGlobalsDevice().capable.reset();
    });
    Q_UNUSED(hook);
    return device;
}

// The mutex stays held during the measurement, so threads that arrive together wait for one shared
// answer. The reset hook takes the same mutex and must not be triggered from in here.
bool pvGlobalsIsCapableDevice()
{
    PVGlobalsDevice &device = pvGlobalsDevice();
    std::lock_guard<std::mutex> lock(device.mutex);
    if (device.capable)
        return *device.capable;
    // Stays 0 when sysinfo fails, and the device then counts as not capable.
    quint64 total = 0;
    struct sysinfo info {};
    if (sysinfo(&info) == 0)
        total = quint64(info.totalram) * quint64(info.mem_unit);
    else
        PVLogError(QStringLiteral("Failed to fetch vm statistics"));
    const bool forcedOld = OVUserDefaults::standardUserDefaults()->boolForKey(QString::fromLatin1(PVForceOldDeviceDefaultsKey));
    // Strictly greater: exactly 188743680 bytes (180 × 1024 × 1024) is still not capable.
    const bool capable = total > PVCapableDeviceMemoryBytes && !forcedOld;
    if (!capable) {
        struct utsname name {};
        uname(&name);
        // Logged as information (3), so it does not appear at the start level of 2.
        PVLog(QStringLiteral("Old device detected (%1 (%2)) Reducing animations.")
                  .arg(QString::fromLocal8Bit(name.machine), QString::fromLocal8Bit(name.nodename)));
    }
    device.capable = capable;
    return capable;
}

// ---- regular expressions

struct PVGlobalsRegexCache
{
    // No count limit in principle; the cache forgets everything past this many patterns, as a
    // cache under memory pressure would, and compiles again on demand.
    static constexpr int kEvictionThreshold = 1024;
    QMutex mutex;
    QHash<QString, OVRegularExpression> expressions;
};

PVGlobalsRegexCache &pvGlobalsRegexCache()
{
    static PVGlobalsRegexCache cache;
    return cache;
}

// An empty root contains nothing, so a folder that could not be determined never admits a path.
bool pvGlobalsPathIsUnder(const QString &root, const QString &path)
{
    return !root.isEmpty() && OVSafePath::isInside(root, path);
}

} // namespace

// ---- log lines

qint64 PVGlobalLogLevel()
{
    return pvGlobalsLogLevel.load(std::memory_order_relaxed);
}

void PVSetGlobalLogLevel(qint64 level)
{
    pvGlobalsLogLevel.store(level, std::memory_order_relaxed);
}

// Does not test the level itself; a direct caller has to. The message is appended and not passed
// through arg(), so a "%1" inside it stays as written.
void PVWriteLogLine(PVLogKind kind, const char *function, int line, const QString &message)
{
    const QString location = QStringLiteral("%1/%2 ").arg(QString::fromUtf8(function)).arg(line);
    switch (kind) {
    case PVLogKind::Error:
        OVLog::error(QStringLiteral("Error: ") + location + message);
        break;
    case PVLogKind::Warning:
        OVLog::warning(QStringLiteral("Warning: ") + location + message);
        break;
    case PVLogKind::Info:
        OVLog::info(location + message);
        break;
    case PVLogKind::Verbose:
        OVLog::verbose(location + message);
        break;
    }
}

void PVAssertionFailure(const char *condition, const char *function, const char *file, int line,
                        const QString &message)
{
    // Written without a level test, so the line appears even at level 0.
    OVLog::error(QStringLiteral("Assertion failure: %1 in %2 on line %3:%4. %5")
                     .arg(QString::fromUtf8(condition), QString::fromUtf8(function), QString::fromUtf8(file))
                     .arg(line)
                     .arg(message));
    // abort() runs no destructors or exit handlers, so anything still buffered would be lost
    // without this flush.
    OVLog::flush();
    std::abort();
}

// ---- version, bundle, texts

QString PVVersionString()
{
    return QStringLiteral("ZAZUVEda %1 (%2)").arg(QStringLiteral("6.3.2")).arg(904);
}

QString PVResourceBundle()
{
    PVGlobalsTexts &texts = pvGlobalsTexts();
    QMutexLocker lock(&texts.mutex);
    if (!texts.bundleChecked) {
        // Set before the search, so a failed search is also final for the process.
        texts.bundleChecked = true;
        const QString path = OVBundle::pathForResource(QStringLiteral("ZAZUVEda.bundle"));
        if (path.isEmpty() || !QFileInfo(path).isDir())
            PVLogError(QStringLiteral("Error! ZAZUVEda.bundle not found. Search and annotations will not work properly."));
        else
            texts.bundlePath = path;
    }
    return texts.bundlePath;
}

QString PVPreferredLocale()
{
    PVGlobalsTexts &texts = pvGlobalsTexts();
    QMutexLocker lock(&texts.mutex);
    if (!texts.preferredLocale) {
        // Only the first language counts, and its region is dropped: "pt-BR" becomes "pt", so the
        // table read is the one in pt.lproj.
        const QStringList languages = QLocale::system().uiLanguages();
        if (languages.isEmpty() || languages.first().isEmpty()) {
            PVLogWarning(QStringLiteral("No preferred language? The system named none. Defaulting to english."));
            texts.preferredLocale = QStringLiteral("en");
        } else {
            // "en-US" and "en_US" name the language "en" for the tables.
            texts.preferredLocale = languages.first().section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
        }
    }
    return *texts.preferredLocale;
}

void PVSetLocalizationBlock(std::function<std::optional<QString>(const QString &)> block)
{
    QMutexLocker lock(&pvGlobalsTexts().mutex);
    // An empty function removes the hook. A lookup already running keeps its own copy and finishes
    // with the old one.
    pvGlobalsTexts().block = std::move(block);
}

void PVSetLocalizationOverrides(const QHash<QString, QHash<QString, QString>> &overrides)
{
    QMutexLocker lock(&pvGlobalsTexts().mutex);
    pvGlobalsTexts().overrides = overrides;
}

// Sources in order: the block, the language's table, the English table, the key itself. Overrides
// then replace whatever the tables gave, but a text from the block is returned at once and never
// reaches them.
QString PVLocalize(const QString &key)
{
    // Only a null string ends the process; an empty one that is not null passes.
    PVAssert(!key.isNull(), QStringLiteral("Invalid parameter not satisfying: stringToken"));
    // Called for its side effect: it fills bundlePath, which the table lookup only reads. Like the
    // next call it locks the same mutex, so both must come before the locker below.
    PVResourceBundle();
    const QString language = PVPreferredLocale();
    PVGlobalsTexts &texts = pvGlobalsTexts();
    QMutexLocker lock(&texts.mutex);
    // A copy, so the function stays alive while it runs unlocked even if another thread replaces
    // the block.
    if (const auto block = texts.block) {
        // Called without the lock: the block may ask for other texts.
        lock.unlock();
        // nullopt means "no answer" and falls through to the tables; an empty text is an answer
        // and is returned.
        if (const auto text = block(key))
            return *text;
        lock.relock();
    }
    QString text = key;
    if (const auto found = pvGlobalsTableText(texts, language, key))
        text = *found;
    else if (language != QLatin1String("en")) {
        if (const auto english = pvGlobalsTableText(texts, QStringLiteral("en"), key))
            text = *english;
    }
    if (!texts.overrides.isEmpty()) {
        // English overrides apply only when the language has no override table at all. With
        // language "de" and overrides {de: {A}, en: {B}}, key B keeps its bundle text because the
        // "de" table exists.
        const auto table = texts.overrides.constFind(language);
        if (table != texts.overrides.constEnd()) {
            if (table->contains(key))
                text = table->value(key);
        } else if (language != QLatin1String("en")) {
            const auto english = texts.overrides.constFind(QStringLiteral("en"));
            if (english != texts.overrides.constEnd() && english->contains(key))
                text = english->value(key);
        }
    }
    return text;
}

// ---- errors

QString PVErrorDomain()
{
    return QStringLiteral("com.orvanta.pdf.error");
}

QString PVKeychainErrorDomain()
{
    return QStringLiteral("com.orvanta.pdf.keychain");
}

OVError PVMakeError(const char *function, int line, int code, const QString &description, OVError *errorSlot)
{
    // Calls the writer directly because PVLogError would report this function and line instead of
    // the caller's, which the PVError macro passes in.
    if (PVGlobalLogLevel() >= qint64(PVLogKind::Error))
        PVWriteLogLine(PVLogKind::Error, function, line, QStringLiteral("Error %1: %2").arg(code).arg(description));
    return PVErrorWithUnderlyingError(code, description, nullptr, errorSlot);
}

OVError PVErrorWithUnderlyingError(int code, const QString &description, const OVError *underlying, OVError *errorSlot)
{
    OVError error(PVErrorDomain(), code, description);
    if (underlying)
        error.setUnderlyingError(*underlying);
    // The slot is optional; the error is returned either way.
    if (errorSlot)
        *errorSlot = error;
    return error;
}

// ---- classes

void PVClassRegistry::registerClass(const QString &name, const QString &superclassName)
{
    PVGlobalsClasses &classes = pvGlobalsClasses();
    QWriteLocker lock(&classes.lock);
    classes.superclasses.insert(name, superclassName);
}

bool PVClassRegistry::classExists(const QString &name)
{
    PVGlobalsClasses &classes = pvGlobalsClasses();
    QReadLocker lock(&classes.lock);
    return classes.superclasses.contains(name);
}

// Walks up the superclass names. With C → B → A, asking whether C lies below A compares C, then B,
// then A, and succeeds. An empty ancestor never matches, because the walk ends at an empty name.
bool PVClassRegistry::isSubclassOf(const QString &name, const QString &ancestor)
{
    PVGlobalsClasses &classes = pvGlobalsClasses();
    QReadLocker lock(&classes.lock);
    QString current = name;
    // The chain is finite unless a registration made a loop; the count guards against that.
    for (int depth = 0; depth < 256 && !current.isEmpty(); ++depth) {
        // Compared before the registry is consulted, so a name equals itself, and an ancestor is
        // found, even when that class was never registered.
        if (current == ancestor)
            return true;
        if (!classes.superclasses.contains(current))
            return false;
        current = classes.superclasses.value(current);
    }
    return false;
}

void PVClassRegistry::registerRawFactory(const char *signature, const QString &name, std::shared_ptr<const void> factory)
{
    PVGlobalsClasses &classes = pvGlobalsClasses();
    QWriteLocker lock(&classes.lock);
    // QByteArray copies the signature, so keys compare by text and not by pointer. A factory with
    // the same signature and name replaces the earlier one.
    classes.factories.insert({QByteArray(signature), name}, std::move(factory));
}

std::shared_ptr<const void> PVClassRegistry::factoryRaw(const char *signature, const QString &name)
{
    PVGlobalsClasses &classes = pvGlobalsClasses();
    QReadLocker lock(&classes.lock);
    // Returns a shared owner, or null when nothing is stored. create() therefore runs the factory
    // after the lock is released, and a constructor may use the registry itself.
    return classes.factories.value({QByteArray(signature), name});
}

QString PVClassForClassInDictionary(const QString &frameworkClass, const PVOverrideClassNames &overrides)
{
    if (frameworkClass.isEmpty() || overrides.isEmpty())
        return frameworkClass;
    const QString replacement = overrides.value(frameworkClass);
    if (replacement.isEmpty())
        return frameworkClass;
    // Only existence is tested here; that the replacement descends from the framework class is
    // checked by PVCheckOverrideClassNames.
    if (!PVClassRegistry::classExists(replacement)) {
        PVLogError(QStringLiteral("Error! Couldn't find class %1 in runtime. Using default %2 instead.")
                       .arg(replacement, frameworkClass));
        return frameworkClass;
    }
    return replacement;
}

bool PVOverrideClassWithClassInDictionary(const QString &frameworkClass, const QString &replacement,
                                          PVOverrideClassNames *overrides)
{
    // A null dictionary ends the process, while empty names merely return false.
    PVAssert(overrides != nullptr, QString());
    if (frameworkClass.isEmpty() || replacement.isEmpty())
        return false;
    PVOverrideClassNames copy = *overrides;
    copy.insert(frameworkClass, replacement);
    *overrides = copy;
    return true;
}

// Stops at the first bad entry. QHash has no fixed order, so with several bad entries it is not
// determined which one is reported.
bool PVCheckOverrideClassNames(const PVOverrideClassNames &overrides, OVError *error)
{
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it) {
        // Tested first because isSubclassOf accepts equal names, and the warning would never be
        // written.
        if (it.key() == it.value()) {
            PVLogWarning(QStringLiteral("Override entry %1 with same class will be ignored.").arg(it.key()));
            continue;
        }
        if (!PVClassRegistry::isSubclassOf(it.value(), it.key())) {
            // The inner call only builds the error, hence its null slot; handing it to the
            // caller's pointer is left to OVError::fail.
            return OVError::fail(
                error, PVErrorWithUnderlyingError(
                           -1,
                           QStringLiteral("%1 isn't a subclass of %2. (The PV* class comes first, e.g. "
                                          "{PVCloseBarButtonItem : MyCustomButtonSubclass})")
                               .arg(it.value(), it.key()),
                           nullptr, nullptr));
        }
    }
    return true;
}

// ---- device and animations

bool PVIsCrappyDevice()
{
    return !pvGlobalsIsCapableDevice();
}

qint64 PVGlobalAnimationSetting()
{
    return 1;
}

bool PVAnimationsAllowed()
{
    const qint64 setting = PVGlobalAnimationSetting();
    // Setting 2 skips the device check, 1 depends on it, and any other value forbids animation.
    const bool allowed = setting == 2 || (setting == 1 && pvGlobalsIsCapableDevice());
    // Asked on every call, unlike the cached device check, since a screen reader can start or stop
    // while the process runs.
    return allowed && !QAccessible::isActive();
}

double PVAnimationSpeedFactor()
{
    return 1.0;
}

// ---- dispatch, folders, paths

void PVDispatchMaybeAsync(OVDispatchQueue *queue, bool async, std::function<void()> function)
{
    if (!function)
        return;
    // Without a queue the function runs at once on the calling thread even when async is true, so
    // callers must not hold a lock the function needs.
    if (async && queue)
        queue->async(std::move(function));
    else
        function();
}

bool PVCreateFoldersFromPath(const QString &path)
{
    // exists() follows links and is false for a dangling one, so isSymLink() catches that case.
    // True therefore means the name is taken, not that a usable folder is there.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return true;
    if (QDir().mkpath(path))
        return true;
    PVLogError(QStringLiteral("Unable to create folder at %1: %2").arg(path, QStringLiteral("the folder could not be made")));
    return false;
}

// False covers both "no token" and "rejected"; only an empty path tells the second from the first.
// Each way of building the path also sets root, the folder that the final check holds it to.
bool PVReplacePathPrefixes(QString &path, const QString &basePath, const PVPathTokenBlock &tokenBlock)
{
    // A path recorded on another device names nothing here.
    if (path.startsWith(QLatin1String("/var/mobile/applications/"), Qt::CaseInsensitive)) {
        path.clear();
        return false;
    }
    const QString base = basePath.isEmpty() ? OVBundle::resourcesFolderPath() : basePath;
    const QPair<QString, QString> tokens[] = {
        {QStringLiteral("/Documents"), OVPathUtilities::applicationDocumentsFolderPath()},
        {QStringLiteral("/Cache"), OVPathUtilities::applicationCachesFolderPath()},
        {QStringLiteral("/Library"), OVPathUtilities::applicationLibraryFolderPath()},
        {QStringLiteral("/Bundle"), OVBundle::resourcesFolderPath()},
    };
    QString root;
    bool expanded = false;
    // Table order decides which token is tried first. "/Documents/a.pdf" becomes the documents
    // folder plus "/a.pdf".
    for (const auto &[token, folder] : tokens) {
        const qsizetype at = path.indexOf(token);
        if (at < 0)
            continue;
        path.replace(at, token.size(), folder);
        root = folder;
        expanded = true;
        // One replacement only: the inserted folder may itself contain "/Documents" or "/Library",
        // and a further pass would expand that again.
        break;
    }
    if (!expanded && tokenBlock) {
        // Splitting "/Fonts/a.ttf" gives "", "Fonts" and "a.ttf", so index 1 is the first
        // component. value() gives an empty string when there is none, and the block is then not
        // asked.
        const QString component = path.split(QLatin1Char('/')).value(1);
        const QString folder = component.isEmpty() ? QString() : tokenBlock(component, basePath);
        if (!folder.isEmpty()) {
            const qsizetype at = path.indexOf(QLatin1Char('/') + component);
            // The extra 1 takes the leading slash along: with the folder "/x/f", "/Fonts/a.ttf"
            // becomes "/x/f/a.ttf".
            path.replace(at, component.size() + 1, folder);
            root = folder;
            expanded = true;
        }
    }
    if (!expanded) {
        if (QFileInfo::exists(path) && QFileInfo(path).isAbsolute()) {
            // An existing absolute path stands as it is, but only inside the folders the tokens
            // name or the base.
            for (const auto &token : tokens) {
                if (pvGlobalsPathIsUnder(token.second, path)) {
                    root = token.second;
                    break;
                }
            }
            // The base is only the root to test against here; an existing path outside it is still
            // refused below.
            if (root.isEmpty())
                root = base;
        } else {
            // Joins with one slash either way: under "/r", both "a.pdf" and "/a.pdf" become
            // "/r/a.pdf".
            path = path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
            root = base;
        }
    }
    // Every branch passes through here, expanded tokens included, so "/Documents/../x" is emptied
    // although its token was found.
    if (!pvGlobalsPathIsUnder(root, path)) {
        PVLogWarning(QStringLiteral("Path leaves its folder and is ignored."));
        path.clear();
        return false;
    }
    path = QDir::cleanPath(path);
    return expanded;
}

QString PVResolvePath(const QString &path, const QString &basePath)
{
    if (path.isEmpty())
        return {};
    QString resolved = path;
    // The result is ignored because false is also normal for a plain path placed under the base; a
    // refused path comes back empty.
    PVReplacePathPrefixes(resolved, basePath);
    return resolved;
}

// ---- regular expressions

std::optional<OVRegularExpression> PVGetCachedRegex(const QString &pattern)
{
    if (pattern.isEmpty())
        return std::nullopt;
    PVGlobalsRegexCache &cache = pvGlobalsRegexCache();
    {
        QMutexLocker lock(&cache.mutex);
        const auto it = cache.expressions.constFind(pattern);
        // The copy is made while the lock is held, so a later clear() by another thread cannot
        // touch it.
        if (it != cache.expressions.constEnd())
            return *it;
    }
    OVError error;
    // Compiled without the lock, so a slow pattern does not hold up other threads. Two threads may
    // compile the same pattern; the later insert just replaces an equal entry. Failures are not
    // stored and are compiled again next time.
    OVRegularExpression expression(pattern, OVRegularExpression::CaseInsensitive, &error);
    if (!expression.isValid()) {
        PVLogWarning(QStringLiteral("Failed to compile regex: %1").arg(error.text()));
        return std::nullopt;
    }
    QMutexLocker lock(&cache.mutex);
    // With 1024 patterns held, storing another empties the cache first and leaves just the new
    // one.
    if (cache.expressions.size() >= PVGlobalsRegexCache::kEvictionThreshold)
        cache.expressions.clear();
    cache.expressions.insert(pattern, expression);
    return expression;
}

std::optional<QList<OVRegularExpression::Match>> PVMatchesForRegex(const QString &pattern, const QString &text)
{
    if (pattern.isEmpty() || text.isEmpty())
        return std::nullopt;
    const auto expression = PVGetCachedRegex(pattern);
    if (!expression)
        return std::nullopt;
    return expression->matches(text);
}

OVRegularExpression::Range PVFirstMatchRange(const QString &pattern, const QString &text, int group)
{
    if (pattern.isEmpty() || text.isEmpty() || group < 0)
        return {};
    const auto expression = PVGetCachedRegex(pattern);
    if (!expression)
        return {};
    // One match is enough here, hence the limit of 1.
    const auto found = expression->matches(text, 1);
    // Entry 0 is the whole match, so group n sits at n + 1. A pattern with two groups gives 3
    // entries: group 1 reads entry 2, while group 2 meets 3 <= 3 and yields no range.
    if (!found || found->isEmpty() || found->first().size() <= group + 1)
        return {};
    return found->first().at(group + 1);
}

std::optional<QString> PVFirstMatchSubstring(const QString &pattern, const QString &text, int group)
{
    const OVRegularExpression::Range range = PVFirstMatchRange(pattern, text, group);
    // Only a negative start means no result; a group that matched nothing at a valid position
    // gives an empty string.
    if (range.start < 0)
        return std::nullopt;
    return text.mid(range.start, range.length);
}
