/*
 * Keeps one process-wide, mutex-guarded table of hook points keyed by name, plus the set of names
 * that were found empty in use. Queries copy the table under the lock and run the stored callbacks
 * after releasing it, so a callback may call back into these functions. Reports of empty hooks are
 * deduplicated through the set until it is cleared.
 */
#include "platform/foundation/OVSeams.h"

#include "platform/logging/OVLog.h"

#include <QMap>
#include <QSet>
#include <mutex>

namespace {

struct Registry
{
    std::mutex mutex;
    QMap<QString, OVSeams::Seam> seams;
    QSet<QString> reachedEmpty;
};

// Made on the first registration, which may come from any library's static initialisation.
Registry &registry()
{
    static Registry instance;
    return instance;
}

}

namespace OVSeams {

void add(const char *name, std::function<bool()> filled, std::function<void()> empty)
{
    Registry &seams = registry();
    const std::lock_guard<std::mutex> lock(seams.mutex);
    const QString key = QString::fromLatin1(name);
    // QMap keeps its keys sorted, which gives all() and emptyNames() their order.
    seams.seams.insert(key, Seam{key, std::move(filled), std::move(empty)});
}

QList<Seam> all()
{
    Registry &seams = registry();
    const std::lock_guard<std::mutex> lock(seams.mutex);
    return seams.seams.values();
}

QStringList emptyNames()
{
    QStringList names;
    for (const Seam &seam : all()) {
        if (!seam.filled())
            names << seam.name;
    }
    return names;
}

bool empty(const QString &name)
{
    for (const Seam &seam : all()) {
        if (seam.name == name) {
            seam.empty();
            return true;
        }
    }
    return false;
}

void reportEmpty(const char *name)
{
    const QString key = QString::fromLatin1(name);
    Registry &seams = registry();
    {
        // Testing and inserting under one lock lets a single thread win when several report the
        // same name; the log call then runs unlocked.
        const std::lock_guard<std::mutex> lock(seams.mutex);
        if (seams.reachedEmpty.contains(key))
            return;
        seams.reachedEmpty.insert(key);
    }
    OVLog::warning(QStringLiteral("Seam not installed: %1 (the road through it ends here)").arg(key));
}

QStringList reachedEmpty()
{
    Registry &seams = registry();
    const std::lock_guard<std::mutex> lock(seams.mutex);
    QStringList names(seams.reachedEmpty.cbegin(), seams.reachedEmpty.cend());
    names.sort();
    return names;
}

void forgetReachedEmpty()
{
    Registry &seams = registry();
    const std::lock_guard<std::mutex> lock(seams.mutex);
    seams.reachedEmpty.clear();
}

}
