/*
 * Sets up two sibling folders, base and outside, and asks OVSafePath for paths below base.
 * childPath() takes a single name and resolveUnder() a relative path, and both refuse with an
 * empty string; isInside() judges a full path. Files and links are put on the disk before the
 * calls, because the answers depend on where an entry leads at that time.
 */
#include "platform/foundation/OVSafePath.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class SafePathTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(base()));
        ASSERT_TRUE(QDir().mkpath(outside()));
    }
    QString base() const { return appHome().path(QStringLiteral("base")); }
    QString outside() const { return appHome().path(QStringLiteral("outside")); }
    // Creates an empty file, or empties the one there. A failed ASSERT returns from this helper
    // alone; the calling test goes on with the failure recorded.
    static void touch(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
};

TEST_F(SafePathTest, ChildPathTakesOneComponentAndRefusesTheRest)
{
    touch(base() + QStringLiteral("/present.pdf"));
    for (const QString &name : {QStringLiteral("present.pdf"), QStringLiteral("absent.pdf"), QStringLiteral("a b..c")}) {
        OVError error;
        // The file need not exist, as absent.pdf shows, and two dots inside a longer name are no
        // step upwards.
        EXPECT_EQ(OVSafePath::childPath(base(), name, &error), base() + QLatin1Char('/') + name) << name.toStdString();
    }
    // The backslash is refused although Linux allows it in a name. The last name has a NUL behind
    // the a, where a C string would end.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                                QStringLiteral("../outside"), QStringLiteral("a") + QChar(0)}) {
        OVError error;
        EXPECT_TRUE(OVSafePath::childPath(base(), name, &error).isEmpty()) << name.toStdString();
        EXPECT_EQ(error.title(), QStringLiteral("Invalid file name"));
    }
}

TEST_F(SafePathTest, ChildThatIsALinkMustStayUnderTheBase)
{
    touch(outside() + QStringLiteral("/secret"));
    touch(base() + QStringLiteral("/real.pdf"));
    ASSERT_TRUE(QFile::link(outside() + QStringLiteral("/secret"), base() + QStringLiteral("/away.pdf")));
    ASSERT_TRUE(QFile::link(outside(), base() + QStringLiteral("/awayfolder")));
    ASSERT_TRUE(QFile::link(base() + QStringLiteral("/real.pdf"), base() + QStringLiteral("/alias.pdf")));
    OVError error;
    EXPECT_TRUE(OVSafePath::childPath(base(), QStringLiteral("away.pdf"), &error).isEmpty());
    EXPECT_TRUE(OVSafePath::childPath(base(), QStringLiteral("awayfolder")).isEmpty());
    // A link whose target stays in base is accepted, and the answer is the link's own path, not
    // that of real.pdf.
    EXPECT_EQ(OVSafePath::childPath(base(), QStringLiteral("alias.pdf")), base() + QStringLiteral("/alias.pdf"));
}

// The base may itself be reached through a link, and may become one between two calls: what
// counts is where its entries lead then.
TEST_F(SafePathTest, BaseThatBecameALinkStillRefusesChildrenLeadingOut)
{
    touch(base() + QStringLiteral("/real.pdf"));
    EXPECT_FALSE(OVSafePath::childPath(base(), QStringLiteral("real.pdf")).isEmpty());

    const QString moved = appHome().path(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(base(), moved));
    // The old path of the folder is now a link to where it went. Answers are still written with
    // base(), not with the moved folder's path.
    ASSERT_TRUE(QFile::link(moved, base()));
    EXPECT_EQ(OVSafePath::childPath(base(), QStringLiteral("real.pdf")), base() + QStringLiteral("/real.pdf"));
    EXPECT_EQ(OVSafePath::childPath(base(), QStringLiteral("new.pdf")), base() + QStringLiteral("/new.pdf"));
    EXPECT_TRUE(OVSafePath::isInside(base(), base() + QStringLiteral("/real.pdf")));

    touch(outside() + QStringLiteral("/secret"));
    ASSERT_TRUE(QFile::link(outside() + QStringLiteral("/secret"), moved + QStringLiteral("/away.pdf")));
    EXPECT_TRUE(OVSafePath::childPath(base(), QStringLiteral("away.pdf")).isEmpty());
    EXPECT_FALSE(OVSafePath::isInside(base(), base() + QStringLiteral("/away.pdf")));
}

TEST_F(SafePathTest, ResolveUnderFollowsLinksOnTheWay)
{
    ASSERT_TRUE(QDir().mkpath(base() + QStringLiteral("/a/b")));
    ASSERT_TRUE(QFile::link(outside(), base() + QStringLiteral("/a/out")));
    EXPECT_EQ(OVSafePath::resolveUnder(base(), QStringLiteral("a/./b/c.txt")), base() + QStringLiteral("/a/b/c.txt"));
    // The first path has no dots but passes through the link to outside; the second goes into a,
    // back to base and then above it. An absolute path and an empty one are refused too.
    for (const QString &relative : {QStringLiteral("a/out/c.txt"), QStringLiteral("a/../../x"), QStringLiteral("/etc/passwd"), QString()})
        EXPECT_TRUE(OVSafePath::resolveUnder(base(), relative).isEmpty()) << relative.toStdString();
}

} // namespace
