#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A file of the given bytes in a folder of its own, removed with it.
struct BenchTemporaryFile
{
    QTemporaryDir dir;
    QString path;
    BenchTemporaryFile(const QString &name, const QByteArray &bytes)
        : path(dir.filePath(name))
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};
