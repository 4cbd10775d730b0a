#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Fills the lists on the very first start: a welcome news item, a starter documentation folder
// whose documents open without a download, and starter web links. The content comes from three
// JSON resources shipped with the app, each in the format of the server answer of the module it
// seeds, and is parsed by that module's own parser, so the seed reads exactly what a
// synchronisation would write. A document whose version hash names a shipped PDF
// ("<fileHash>.pdf") is copied to its place and marked downloaded.
//
// The seed is an upsert by the records' ids: seeding a second time adds nothing. The start-up
// calls load() only on the first launch. Main thread: load() queues the seeds on the main queue
// and returns; they run one after another, news, documentation, web links. A missing or
// unreadable resource skips its seed; the others still run.
class OVDataSeedManager
{
public:
    static QString newsResourceName() { return QStringLiteral("news_firstAppLaunch"); }
    static QString foldersResourceName() { return QStringLiteral("folders_firstAppLaunch"); }
    static QString weblinksResourceName() { return QStringLiteral("weblinks_firstAppLaunch"); }

    // Queues the three seeds on the main queue; the completion (optional) runs after the last.
    void load(std::function<void()> completion = {});

    // The seeds themselves, main thread. Each calls its completion when it has ended.
    static void seedNews(std::function<void()> completion);
    static void seedDocumentation(std::function<void()> completion);
    static void seedWeblinks(std::function<void()> completion);

    // The shipped resource's path ("<name>.<extension>"), or empty when it is not shipped.
    static QString resourcePath(const QString &name, const QString &extension);
};
