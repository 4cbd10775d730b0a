/*
 * Gives record tests a temporary app home, access to the main object context, and helpers that
 * create reports and read, write or list files. Reports made here are inserted but not saved, so a
 * test saves the context itself.
 */
#pragma once

#include "core/OVPathUtilities.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// A fresh app home with the main object context at hand and helpers for eForm files.
class EFormsRecordFixture : public TestAppHomeFixture
{
protected:
    // Asked for on every call and never kept, so callers get the new context after the shared
    // persistency was reset.
    static OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    static EReport *newReport(const QString &state = EReport::stateDefinition())
    {
        EReport *report = EReport::insertNewObjectInContext(mainContext());
        report->setState(state);
        report->setDisplayName(QStringLiteral("Cabin Report"));
        return report;
    }
    // A failed open marks the test as failed but leaves just this helper; the caller runs on.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // An unreadable file gives the same empty array as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString fixture(const QString &name) { return TestPaths::dataFile(QStringLiteral("eforms/") + name); }
    // The files below a folder, relative and sorted.
    static QStringList filesBelow(const QString &folder)
    {
        QStringList files;
        const QDir root(folder);
        std::function<void(const QString &)> walk = [&](const QString &path) {
            for (const QFileInfo &info : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
                // Links are listed but not entered, so a link back to a parent cannot cause
                // endless recursion. Empty folders leave no entry.
                if (info.isDir() && !info.isSymLink())
                    walk(info.filePath());
                else
                    files.append(root.relativeFilePath(info.filePath()));
            }
        };
        walk(folder);
        files.sort();
        return files;
    }
};
