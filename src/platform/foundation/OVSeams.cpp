#include "platform/foundation/OVSeams.h"

#include <QMap>
#include <mutex>

namespace {

struct Registry
{
    std::mutex mutex;
    QMap<QString, OVSeams::Seam> seams;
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

}
