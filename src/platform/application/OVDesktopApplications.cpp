/*
 * Finds the applications that can open a MIME type and starts one of them on a file. A listing
 * first maps desktop file IDs to paths over the XDG data directories, then gathers defaults,
 * additions and removals from the mimeapps.list files, and reads the entry files in the light of
 * both. Starting works from the Exec arguments kept in the result: they are expanded into a
 * command line and handed to QProcess. Nothing is cached, so each listing reads the disk again.
 * Directories are searched home first, and that order decides which copy of an entry is used and
 * which default comes first.
 */
#include "platform/application/OVDesktopApplications.h"

#include "platform/application/OVURLOpener.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

// The home directory leads the result, and callers take that order as precedence. A variable that
// is set but empty counts as unset. With both data variables unset and the home folder /home/u,
// the result is /home/u/.local/share, /usr/local/share, /usr/share.
QStringList desktopApplicationsDirs(const char *homeVariable, const QString &homeDefault, const char *dirsVariable,
                                    const QString &dirsDefault)
{
    QString home = qEnvironmentVariable(homeVariable);
    if (home.isEmpty())
        home = QDir::home().filePath(homeDefault);
    QString dirs = qEnvironmentVariable(dirsVariable);
    if (dirs.isEmpty())
        dirs = dirsDefault;
    QStringList result{home};
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        result.append(dir);
    return result;
}

QStringList desktopApplicationsDataDirs()
{
    return desktopApplicationsDirs("XDG_DATA_HOME", QStringLiteral(".local/share"), "XDG_DATA_DIRS",
                                   QStringLiteral("/usr/local/share:/usr/share"));
}

QStringList desktopApplicationsConfigDirs()
{
    return desktopApplicationsDirs("XDG_CONFIG_HOME", QStringLiteral(".config"), "XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
}

// The groups of a desktop entry or mimeapps.list file: group name to key to value (values as
// written; localised keys are left out).
using DesktopGroups = QHash<QString, QHash<QString, QString>>;

// A missing, oversized or unreadable file gives an empty result, which callers treat like a file
// without the group they look for. A group that appears twice is merged, and the last value of a
// repeated key wins.
DesktopGroups desktopApplicationsReadGroups(const QString &path)
{
    DesktopGroups groups;
    QFile file(path);
    // Desktop entries are small; a huge file is nothing of the kind.
    if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // An equals sign at 0 would mean an empty key, and a line before the first group header
        // has no group to go into.
        if (equals <= 0 || group.isEmpty())
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.contains(QLatin1Char('[')))
            continue;
        groups[group].insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

// Trimming can leave an item empty after the split has already skipped empty parts, hence the
// second removal: "a.desktop; ;b.desktop;" gives two items.
QStringList desktopApplicationsList(const QString &value)
{
    QStringList items = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &item : items)
        item = item.trimmed();
    items.removeAll(QString());
    return items;
}

// The Exec value split into arguments by the desktop entry rules: double quotes group, and
// inside them a backslash escapes ", `, $ and itself.
QStringList desktopApplicationsSplitExec(const QString &exec)
{
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    // Set by an opening quote, so that a quoted empty string still becomes an argument. The value
    // app "" "a b"c gives three: app, an empty one, and "a bc", because a closing quote does not
    // end the argument.
    bool hasToken = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            // The character after the backslash is taken as it stands, so an escaped quote does
            // not close the group. A backslash that ends the value has nothing to escape and is
            // kept as text.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current.append(exec.at(++i));
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                current.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            hasToken = true;
        } else if (c.isSpace()) {
            if (hasToken || !current.isEmpty())
                arguments.append(current);
            current.clear();
            hasToken = false;
        } else {
            current.append(c);
        }
    }
    // The last argument has no space after it to push it out, so it is added here.
    if (hasToken || !current.isEmpty())
        arguments.append(current);
    return arguments;
}

// Every desktop entry by its file ID; the first directory that has an ID wins.
QHash<QString, QString> desktopApplicationsEntries()
{
    QHash<QString, QString> entries;
    // As the home directory comes first, a user's copy hides the system entry with the same ID.
    // This holds even when that copy says Hidden=true, since hiding is judged later, on the one
    // path kept here.
    for (const QString &dataDir : desktopApplicationsDataDirs()) {
        const QString root = QDir(dataDir).filePath(QStringLiteral("applications"));
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The file ID joins sub-folders with dashes.
            const QString id = QDir(root).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (!entries.contains(id))
                entries.insert(id, path);
        }
    }
    return entries;
}

// IDs as the files name them, in order of precedence. They may repeat or belong to nothing
// installed; applicationsForMimeType() filters them.
struct DesktopAssociations
{
    QStringList defaults;
    QStringList added;
    QSet<QString> removed;
};

// What the mimeapps.list files say about the type, the user's files first.
DesktopAssociations desktopApplicationsAssociations(const QString &mimeType)
{
    QStringList files;
    for (const QString &dir : desktopApplicationsConfigDirs())
        files.append(QDir(dir).filePath(QStringLiteral("mimeapps.list")));
    for (const QString &dir : desktopApplicationsDataDirs())
        files.append(QDir(dir).filePath(QStringLiteral("applications/mimeapps.list")));
    DesktopAssociations associations;
    for (const QString &path : files) {
        if (!QFileInfo::exists(path))
            continue;
        const DesktopGroups groups = desktopApplicationsReadGroups(path);
        for (const QString &id : desktopApplicationsList(groups.value(QStringLiteral("Default Applications")).value(mimeType)))
            if (!associations.removed.contains(id))
                associations.defaults.append(id);
        for (const QString &id : desktopApplicationsList(groups.value(QStringLiteral("Added Associations")).value(mimeType)))
            if (!associations.removed.contains(id))
                associations.added.append(id);
        for (const QString &id : desktopApplicationsList(groups.value(QStringLiteral("Removed Associations")).value(mimeType)))
            associations.removed.insert(id);
    }
    return associations;
}

std::optional<OVDesktopApplication> desktopApplicationsRead(const QString &id, const QString &path)
{
    const QHash<QString, QString> entry = desktopApplicationsReadGroups(path).value(QStringLiteral("Desktop Entry"));
    if (entry.value(QStringLiteral("Type")) != QLatin1String("Application") || entry.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return std::nullopt;
    OVDesktopApplication application;
    application.id = id;
    application.desktopFilePath = path;
    // The ID stands in only when the Name key is absent; a key with an empty value leaves the name
    // empty.
    application.name = entry.value(QStringLiteral("Name"), id);
    application.exec = desktopApplicationsSplitExec(entry.value(QStringLiteral("Exec")));
    if (application.exec.isEmpty())
        return std::nullopt;
    return application;
}

} // namespace

// Works in two passes: the named defaults in their order, then each remaining entry that was added
// for the type or declares it itself, sorted by name.
QList<OVDesktopApplication> OVDesktopApplications::applicationsForMimeType(const QString &mimeType)
{
    if (mimeType.isEmpty())
        return {};
    const QHash<QString, QString> entries = desktopApplicationsEntries();
    const DesktopAssociations associations = desktopApplicationsAssociations(mimeType);
    QList<OVDesktopApplication> result;
    QSet<QString> seen;
    // An ID is marked as seen only once its entry could be read, so a default that fails takes no
    // place in the result.
    const auto take = [&](const QString &id, bool isDefault) {
        if (seen.contains(id) || associations.removed.contains(id) || !entries.contains(id))
            return;
        std::optional<OVDesktopApplication> application = desktopApplicationsRead(id, entries.value(id));
        if (!application)
            return;
        seen.insert(id);
        application->isDefault = isDefault;
        result.append(*application);
    };
    // Only the first default that is really taken gets the flag. With defaults a and b where a is
    // not installed, the result is still empty when b comes, and b becomes the default.
    for (const QString &id : associations.defaults)
        take(id, result.isEmpty());
    QList<OVDesktopApplication> others;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (seen.contains(it.key()))
            continue;
        const bool listed = associations.added.contains(it.key());
        // An added association is enough by itself. Without one, the entry's own MimeType list
        // must name exactly this type, so its file is read for that.
        if (!listed) {
            const QHash<QString, QString> entry = desktopApplicationsReadGroups(it.value()).value(QStringLiteral("Desktop Entry"));
            if (!desktopApplicationsList(entry.value(QStringLiteral("MimeType"))).contains(mimeType))
                continue;
        }
        if (associations.removed.contains(it.key()))
            continue;
        if (std::optional<OVDesktopApplication> application = desktopApplicationsRead(it.key(), it.value()))
            others.append(*application);
    }
    // Entries come out of a hash in no fixed order, so the ID settles equal names and keeps the
    // list the same from run to run.
    std::sort(others.begin(), others.end(), [](const OVDesktopApplication &a, const OVDesktopApplication &b) {
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.id < b.id;
    });
    // Without a named default, the first one found stands in for it.
    if (result.isEmpty() && !others.isEmpty())
        others.first().isDefault = true;
    result.append(others);
    return result;
}

// Expands one stored argument at a time, so a path with spaces stays a single argument and needs
// no quoting.
QStringList OVDesktopApplications::commandLineForFile(const OVDesktopApplication &application, const QString &filePath)
{
    QStringList command;
    bool placed = false;
    for (const QString &argument : application.exec) {
        if (argument == QLatin1String("%f") || argument == QLatin1String("%F")) {
            command.append(filePath);
            placed = true;
            continue;
        }
        if (argument == QLatin1String("%u") || argument == QLatin1String("%U")) {
            command.append(QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded));
            placed = true;
            continue;
        }
        // Skipped whole: the loop below would turn such an argument into an empty string and still
        // pass it to the program.
        if (argument == QLatin1String("%i") || argument == QLatin1String("%k"))
            continue;
        QString expanded;
        // With the name Viewer, "--title=%c" becomes "--title=Viewer", and "100%%" becomes "100%".
        // A percent sign at the very end has no code after it and is copied.
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument.at(i) != QLatin1Char('%') || i + 1 >= argument.size()) {
                expanded.append(argument.at(i));
                continue;
            }
            const QChar code = argument.at(++i);
            if (code == QLatin1Char('%'))
                expanded.append(QLatin1Char('%'));
            else if (code == QLatin1Char('c'))
                expanded.append(application.name);
            // Other codes (deprecated or for lists) are dropped.
        }
        command.append(expanded);
    }
    // Checked before the path is appended. Otherwise an Exec line that expands to nothing, such as
    // a lone "%i", would make the file itself the program to run.
    if (command.isEmpty() || command.first().isEmpty())
        return {};
    if (!placed)
        command.append(filePath);
    return command;
}

bool OVDesktopApplications::openFileWithApplication(const OVDesktopApplication &application, const QString &filePath)
{
    // When the URL opener reports failure, the default application is still tried through its own
    // command line.
    if (application.isDefault && OVURLOpener::openFile(filePath))
        return true;
    QStringList command = commandLineForFile(application, filePath);
    if (command.isEmpty())
        return false;
    const QString program = command.takeFirst();
    // True means that the program was started, not that it managed to open the file.
    return QProcess::startDetached(program, command);
}
