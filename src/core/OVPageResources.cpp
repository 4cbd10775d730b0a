#include "core/OVPageResources.h"

#include "core/OVBundle.h"
#include "platform/files/OVPrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

bool OVPageResources::copyOrvantaJSHandlerToFolder(const QString &folder)
{
    return copyResource(QStringLiteral("orvanta_Handler"), QStringLiteral("js"), folder);
}

bool OVPageResources::copyOrvantaJSToFolder(const QString &folder)
{
    return copyResource(QStringLiteral("orvanta"), QStringLiteral("js"), folder);
}

bool OVPageResources::copyResource(const QString &name, const QString &extension, const QString &folder)
{
    const QString fileName = name + QLatin1Char('.') + extension;
    const QString source = OVBundle::pathForResource(fileName);
    if (source.isEmpty() || !QDir(folder).exists())
        return false;
    const QString target = QDir(folder).filePath(fileName);
    // Copied under a temporary name first: a failed copy leaves the old file in place.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial)) {
        QFile::remove(partial);
        return false;
    }
    // The copy takes the resource's mode; the process's mask holds for it too.
    OVPrivateFiles::keepWithinCreationMask(partial);
    QFile::remove(target);
    return QFile::rename(partial, target);
}

bool OVPageResources::writeOrvantaCSSInFolder(const QString &folder, const QString &css)
{
    if (!QDir(folder).exists())
        return false;
    QSaveFile file(QDir(folder).filePath(QStringLiteral("orvanta.css")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(css.toUtf8());
    return file.commit();
}
