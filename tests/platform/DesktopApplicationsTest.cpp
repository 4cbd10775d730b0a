// The desktop applications for a kind of file, read from desktop entries and mimeapps.list files
// of a test home, and the command lines they are started with (no shell: one argument each).
#include "platform/application/OVDesktopApplications.h"

#include "support/TestAppHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Checks which applications are offered for a MIME type and which argument lists they are started
// with. The fixture points the XDG search variables into the test home, so applications installed
// on the machine do not affect the results. Tests write desktop entries and mimeapps.list through
// the helpers first and query OVDesktopApplications afterwards.
class DesktopApplicationsTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        m_dataDirs = qgetenv("XDG_DATA_DIRS");
        m_configDirs = qgetenv("XDG_CONFIG_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(appHome().path(QStringLiteral("system"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(appHome().path(QStringLiteral("system-config"))));
    }
    void TearDown() override
    {
        // A variable that was unset comes back as empty, which the XDG base directory rules treat
        // the same way.
        qputenv("XDG_DATA_DIRS", m_dataDirs);
        qputenv("XDG_CONFIG_DIRS", m_configDirs);
        TestAppHomeFixture::TearDown();
    }
    void write(const QString &path, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // WriteOnly truncates, so writing the same path again replaces the entry. The file is
        // closed on return, before any query reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    void entry(const QString &folder, const QString &name, const QByteArray &body)
    {
        // The name may contain a sub-folder, which write creates. The body must end its own lines.
        write(QDir(folder).filePath(QStringLiteral("applications/") + name), "[Desktop Entry]\nType=Application\n" + body);
    }

private:
    QByteArray m_dataDirs;
    QByteArray m_configDirs;
};

QStringList desktopIDs(const QList<OVDesktopApplication> &applications)
{
    QStringList ids;
    // A trailing "*" marks the default, so one list comparison covers order and default together.
    for (const OVDesktopApplication &application : applications)
        ids.append(application.id + (application.isDefault ? QStringLiteral("*") : QString()));
    return ids;
}

} // namespace

TEST_F(DesktopApplicationsTest, TheDefaultComesFirstThenByNameWithoutHiddenRemovedOrOtherTypes)
{
    const QString home = appHome().dataHomePath();
    const QString system = appHome().path(QStringLiteral("system"));
    entry(system, QStringLiteral("zeta.desktop"), "Name=Zeta\nExec=zeta %f\nMimeType=application/pdf;\n");
    entry(system, QStringLiteral("alpha.desktop"), "Name=alpha\nExec=alpha\nMimeType=text/plain;application/pdf;\n");
    // This entry and the ones named text, noexec and gone must each stay out for a different
    // reason: marked hidden, another type, no command, and removed in mimeapps.list.
    entry(system, QStringLiteral("hidden.desktop"), "Name=Hidden\nExec=hidden\nHidden=true\nMimeType=application/pdf;\n");
    entry(system, QStringLiteral("text.desktop"), "Name=Text\nExec=text\nMimeType=text/plain;\n");
    entry(system, QStringLiteral("noexec.desktop"), "Name=No exec\nMimeType=application/pdf;\n");
    entry(system, QStringLiteral("gone.desktop"), "Name=Gone\nExec=gone\nMimeType=application/pdf;\n");
    // A user's entry of the same ID hides the system's; a sub-folder joins the ID with a dash.
    entry(home, QStringLiteral("zeta.desktop"), "Name=Zeta (mine)\nExec=zeta --mine %U\nMimeType=application/pdf;\n");
    // Declares no MimeType, so only the added association below can bring it in.
    entry(home, QStringLiteral("vendor/viewer.desktop"), "Name=Viewer\nExec=viewer\n");
    // The first default has no desktop entry, so the choice falls to the next one, zeta.desktop.
    write(QDir(appHome().configHomePath()).filePath(QStringLiteral("mimeapps.list")),
          "[Default Applications]\napplication/pdf=missing.desktop;zeta.desktop\n"
          "[Added Associations]\napplication/pdf=vendor-viewer.desktop;\n"
          "[Removed Associations]\napplication/pdf=gone.desktop\n");

    const QList<OVDesktopApplication> applications = OVDesktopApplications::applicationsForMimeType(QStringLiteral("application/pdf"));
    // By name "Zeta (mine)" would come last; it leads only as the default. The lower-case "alpha"
    // then precedes "Viewer".
    EXPECT_EQ(desktopIDs(applications),
              QStringList({QStringLiteral("zeta.desktop*"), QStringLiteral("alpha.desktop"), QStringLiteral("vendor-viewer.desktop")}));
    ASSERT_FALSE(applications.isEmpty());
    EXPECT_EQ(applications.first().name, QStringLiteral("Zeta (mine)"));
    EXPECT_TRUE(OVDesktopApplications::applicationsForMimeType(QStringLiteral("image/x-none")).isEmpty());
}

TEST_F(DesktopApplicationsTest, CommandLinesFillTheFieldCodesAndKeepEachArgumentWhole)
{
    // The spaces, the dollar sign and the backticks would all be changed by a shell, so the path
    // arrives intact only if it is passed as one argument.
    const QString path = QStringLiteral("/tmp/a b/Flight $HOME `x`.pdf");
    struct Case
    {
        QByteArray exec;
        QStringList expected;
    };
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    // Without a field code the path is appended. %u gives the encoded URL, but %U and %F give the
    // plain path. In "--open=%U" the prefix and the path become two arguments. %c becomes the
    // entry's name, %i and %k vanish here, and 100%% turns into "100%". A command that is only an
    // empty quoted string gives no arguments at all.
    const QList<Case> cases = {
        {"viewer %f", {QStringLiteral("viewer"), path}},
        {"viewer", {QStringLiteral("viewer"), path}},
        {"viewer --open=%U", {QStringLiteral("viewer"), QStringLiteral("--open="), path}},
        {"viewer %u", {QStringLiteral("viewer"), url}},
        {"\"/opt/My Viewer/bin\" --name %c %i %k 100%% %F",
         {QStringLiteral("/opt/My Viewer/bin"), QStringLiteral("--name"), QStringLiteral("Viewer"), QStringLiteral("100%"), path}},
        {"sh -c \"echo \\\"\\$0\\\"\" %f", {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo \"$0\""), path}},
        {"\"\"", {}},
    };
    for (const Case &entryCase : cases) {
        // Each pass overwrites the same desktop file, so exactly one application is found and its
        // command must be the one just written.
        entry(appHome().dataHomePath(), QStringLiteral("case.desktop"), "Name=Viewer\nMimeType=application/pdf;\nExec=" + entryCase.exec + "\n");
        const QList<OVDesktopApplication> applications = OVDesktopApplications::applicationsForMimeType(QStringLiteral("application/pdf"));
        ASSERT_EQ(applications.size(), 1) << entryCase.exec.constData();
        EXPECT_EQ(OVDesktopApplications::commandLineForFile(applications.first(), path), entryCase.expected) << entryCase.exec.constData();
    }
}
