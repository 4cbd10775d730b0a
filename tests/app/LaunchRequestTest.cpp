// What a start of the app asks for, read from its arguments and sent over the instance socket.
#include "platform/application/OVLaunchRequest.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using LaunchRequest = TestAppHomeFixture;

// Expected values are written as links, files, source application, so {{}, {pdf}, {}} means one
// file and nothing else, and a bare {} means an empty request.
TEST_F(LaunchRequest, ArgumentsGiveLinksExistingFilesAndTheSourceApplication)
{
    const QString pdf = appHome().path(QStringLiteral("in/Manual A.pdf"));
    ASSERT_TRUE(QDir().mkpath(appHome().path(QStringLiteral("in"))));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("%PDF") == 4);
    file.close();
    // Relative to the test's current folder, so the case holds only while that folder stays the
    // same until fromArguments has run.
    const QString relative = QDir::current().relativeFilePath(pdf);
    struct Case
    {
        const char *what;
        QStringList arguments;
        OVLaunchRequest expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"own options are passed over", {"--quit-after-start"}, {}},
        {"app link", {"orvanta://documentation/viewer?serverid=1"}, {{"orvanta://documentation/viewer?serverid=1"}, {}, {}}},
        {"file URL", {QUrl::fromLocalFile(pdf).toString()}, {{}, {pdf}, {}}},
        {"relative path made absolute", {relative}, {{}, {pdf}, {}}},
        {"missing file left out", {appHome().path("in/absent.pdf")}, {}},
        {"folder left out", {appHome().path("in")}, {}},
        {"foreign scheme left out", {"https://example.com/a.pdf"}, {}},
        {"source application", {"--source-app", "com.example.reader", pdf}, {{}, {pdf}, "com.example.reader"}},
        {"source application joined", {pdf, "--source-app=com.example.reader"}, {{}, {pdf}, "com.example.reader"}},
        {"source application's value is not a file", {"--source-app", pdf}, {{}, {}, pdf}},
        {"source option without value", {"--source-app"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The program name comes first, as in a real argument list; no case expects it among the
        // files.
        QStringList arguments{QStringLiteral("orvanta")};
        arguments += c.arguments;
        const OVLaunchRequest request = OVLaunchRequest::fromArguments(arguments);
        EXPECT_EQ(request.links, c.expected.links);
        EXPECT_EQ(request.files, c.expected.files);
        EXPECT_EQ(request.sourceApplication, c.expected.sourceApplication);
    }
}

TEST_F(LaunchRequest, EveryRequestReadsBackAsItWasSent)
{
    // The values hold what a line format could damage: a line break, blanks, a bare percent sign,
    // and a %20 that must come back as %20 and not as a blank.
    const OVLaunchRequest requests[] = {
        {},
        {{"orvanta://config?x=1&y=%20"}, {}, {}},
        {{}, {"/home/crew/Briefing notes.txt", "/home/crew/line\nbreak.pdf", "/home/crew/Überflug 100%.pdf"}, "com.example.reader"},
        {{"orvanta-test://favorites"}, {"/a"}, "id with blank"},
    };
    for (const OVLaunchRequest &sent : requests) {
        // Fresh for each request, so nothing read from the one before can make the comparison
        // pass.
        OVLaunchRequest read;
        QString reason;
        ASSERT_TRUE(OVLaunchRequest::decode(sent.encoded(), &read, &reason)) << reason.toStdString();
        EXPECT_EQ(read, sent);
        // One line for the header and one per item: the third request gives 1 + 0 + 3 + 1 = 5. The
        // line break inside its file name must be escaped, or the count would be 6.
        EXPECT_EQ(sent.encoded().count('\n'), 1 + sent.links.size() + sent.files.size() + (sent.sourceApplication.isEmpty() ? 0 : 1));
    }
    OVLaunchRequest tooMany;
    // The <= makes one file more than the maximum.
    for (int i = 0; i <= OVLaunchRequest::maximumItemCount; ++i)
        tooMany.files.append(QStringLiteral("/f%1").arg(i));
    OVLaunchRequest read;
    EXPECT_FALSE(OVLaunchRequest::decode(tooMany.encoded(), &read));
    EXPECT_FALSE(OVLaunchRequest::decode(QByteArray(), &read));
    EXPECT_FALSE(OVLaunchRequest::decode("orvanta-open 1\n\n", &read)) << "an empty line";
    // %0A stands for a line break, which a file path may contain, as the round trip above shows,
    // but a source may not.
    EXPECT_FALSE(OVLaunchRequest::decode("orvanta-open 1\nsource-app a%0Ab\n", &read)) << "a line break in a source";
    EXPECT_FALSE(OVLaunchRequest::decode("orvanta-open 1\nfile \n", &read)) << "an empty value";
}

} // namespace
