#include "platform/application/OVURLOpener.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The desktop's opener stood in for by a real program that answers as xdg-open does: 0 when a
// program took the link, 3 when none was found.
class LinkOpener : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVURLOpener::setRefusalReporter([this](const QString &what) { refused.append(what); });
    }
    void TearDown() override
    {
        OVURLOpener::setRefusalReporter({});
        OVURLOpener::setDesktopOpener({});
        TestAppHomeFixture::TearDown();
    }
    QString opener(const QString &name, const QByteArray &body)
    {
        return appHome().writeScript(name, "echo \"$1\" >> \"" + appHome().path("handed").toUtf8() + "\"\n" + body);
    }
    QByteArray handed() const
    {
        QFile file(appHome().path("handed"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList refused;
};

// A link no program takes is said to the user by its name once the opener has answered; one a
// program took, or an opener still busy with its program after the waiting time, is not.
TEST_F(LinkOpener, TheOpenersAnswerIsAwaitedAndARefusalNamesTheLink)
{
    struct Case
    {
        const char *script;
        bool refusal;
    };
    const Case cases[] = {{"exit 3", true}, {"exit 4", true}, {"exit 0", false}, {"sleep 3; exit 3", false}};
    const QUrl link(QStringLiteral("https://ops.example.test/notam?id=7"));
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        refused.clear();
        OVURLOpener::setDesktopOpener(opener(QStringLiteral("opener%1").arg(index++), c.script), 1500);
        const QByteArray before = handed();
        EXPECT_TRUE(OVURLOpener::openURL(link));
        ASSERT_TRUE(TestWait::until([&] { return handed() != before; }, 10000));
        EXPECT_TRUE(handed().endsWith("https://ops.example.test/notam?id=7\n"));
        if (c.refusal) {
            ASSERT_TRUE(TestWait::until([&] { return !refused.isEmpty(); }, 10000));
            EXPECT_EQ(refused, QStringList{link.toDisplayString()});
        } else {
            TestWait::processEventsFor(2000);
            EXPECT_TRUE(refused.isEmpty()) << refused.join(", ").toStdString();
        }
    }

    // No opener at all: nothing was handed over, which the caller hears at once.
    OVURLOpener::setDesktopOpener(appHome().path(QStringLiteral("no-such-opener")));
    refused.clear();
    EXPECT_FALSE(OVURLOpener::openURL(link));
    // A file URL never reaches the opener.
    EXPECT_FALSE(OVURLOpener::openURL(QUrl::fromLocalFile(appHome().path(QStringLiteral("handed")))));
}

}
