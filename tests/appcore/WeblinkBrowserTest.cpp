// A "Browser" web link opened through the hooks the app core installs reaches the desktop's
// handler for https addresses through the real xdg-open: here a recording .desktop entry.
#include "AppCoreFixture.h"

#include "model/LinkListItem.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestWait.h"
#include "weblinks/WebLinkOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

class WeblinkBrowser : public AppCoreFixture
{
};

namespace {

// True only if the whole of data was accepted; missing parent folders are created first. The file
// is closed when it goes out of scope, so callers can use it at once.
bool weblinkBrowserWrite(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

TEST_F(WeblinkBrowser, ABrowserLinkReachesTheDesktopsHandler)
{
    // Installs the hooks the opener goes through, so it has to come before openLink().
    core()->configureCore();
    const QString recorded = appHome().path(QStringLiteral("opened-link.txt"));
    const QString script = appHome().path(QStringLiteral("link-recorder.sh"));
    // printf writes the argument without a line break, so the recorded file can be compared with
    // the address byte for byte. arg() fills %1 and leaves %s alone.
    ASSERT_TRUE(weblinkBrowserWrite(script, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(recorded).toUtf8()));
    // The desktop entry starts the script by its path, which needs the execute permission.
    QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString applications = QDir(appHome().dataHomePath()).filePath(QStringLiteral("applications"));
    // arg() replaces %1 with the script and leaves %u, which the launcher replaces with the
    // address being opened.
    ASSERT_TRUE(weblinkBrowserWrite(QDir(applications).filePath(QStringLiteral("ovlinkrecorder.desktop")),
                          QStringLiteral("[Desktop Entry]\nType=Application\nName=Link recorder\nExec=%1 %u\n"
                                         "MimeType=x-scheme-handler/https;\n")
                              .arg(script)
                              .toUtf8()));
    // Makes the recorder the default for https, so no installed browser is picked instead.
    ASSERT_TRUE(weblinkBrowserWrite(QDir(appHome().configHomePath()).filePath(QStringLiteral("mimeapps.list")),
                          "[Default Applications]\nx-scheme-handler/https=ovlinkrecorder.desktop\n"));
    // xdg-open's generic path wants a display named; nothing is drawn on it.
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("DISPLAY", ":77");
    // The child process inherits this environment. With no desktop named, xdg-open does not hand
    // over to a particular desktop's own opener.
    qunsetenv("XDG_CURRENT_DESKTOP");

    LinkListItem *link = LinkListItem::insertNewObjectInContext(OVPersistency::sharedPersistency()->managedObjectContext());
    link->setLinkEntryID(QStringLiteral("crew"));
    link->setDisplayName(QStringLiteral("Crew portal"));
    link->setLinkEntry(QStringLiteral("https://crew.example.test/portal?who=a|b"));
    link->setOpenIn(QStringLiteral("Browser"));
    link->setState(QStringLiteral("1 Public"));
    WebLinkOpener opener;
    // The returned target says where the link was sent, not that a handler ran, hence the wait
    // that follows.
    EXPECT_EQ(opener.openLink(link), WebLinkOpener::Target::Browser);
    // The shell creates the file before printf fills it, so existence alone would be too early a
    // sign.
    const bool reached = TestWait::until([&] { return QFile::exists(recorded) && QFile(recorded).size() > 0; }, 20000);

    qputenv("DISPLAY", display);
    if (!desktop.isEmpty())
        qputenv("XDG_CURRENT_DESKTOP", desktop);
    // Checked after the environment is restored, so a failure does not carry the changed variables
    // into later tests.
    ASSERT_TRUE(reached) << "the handler was not started";
    QFile file(recorded);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bar is not allowed as it stands in a URL, so "who=a|b" reaches the handler as
    // "who=a%7Cb".
    EXPECT_EQ(file.readAll(), QByteArray("https://crew.example.test/portal?who=a%7Cb"));
}
