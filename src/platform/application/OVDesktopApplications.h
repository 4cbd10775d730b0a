#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// An application of the desktop, as its XDG desktop entry describes it.
struct OVDesktopApplication
{
    // The desktop file ID ("org.example.Viewer.desktop").
    QString id;
    QString name;
    QString desktopFilePath;
    // The Exec line split into its arguments (quotes and escapes resolved, field codes kept).
    QStringList exec;
    // The user's or the system's default application for the type asked for.
    bool isDefault = false;
};

// The desktop applications that open a kind of file, read from the XDG desktop entries
// ($XDG_DATA_HOME and $XDG_DATA_DIRS, "applications" below each) and the associations of the
// mimeapps.list files (defaults first, added ones in, removed ones out), and a way to start one
// on a file. No shell runs anywhere: the program and each argument go to QProcess as they are.
// Stateless; any thread may list, the main thread starts.
namespace OVDesktopApplications {

// The applications for the MIME type, the default first, then by name; an entry that is
// hidden, not an application or has no Exec line is left out. Empty when none is installed.
QList<OVDesktopApplication> applicationsForMimeType(const QString &mimeType);
// The program and arguments that open the file with the application: its field codes filled in
// (%f %F the path, %u %U the file URL, %c the name, %% a percent sign; the others dropped), the
// path appended when the line has no file code. Empty when the Exec line names no program.
QStringList commandLineForFile(const OVDesktopApplication &application, const QString &filePath);
// Starts the application on the file, detached. The default application goes through the URL
// opener (the desktop's own way to open a file); another through its command line. False when
// it could not be started.
bool openFileWithApplication(const OVDesktopApplication &application, const QString &filePath);

}
