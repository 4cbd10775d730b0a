#include "core/OVBundle.h"
#include "core/OVUtilities.h"
#include "model/Document.h"
#include "model/EReport.h"
#include "model/LinkListItem.h"
#include "model/Message.h"
#include "model/MessageAttachment.h"
#include "model/OVNews.h"
#include "model/OVPersistency.h"
#include "news/OVMessagePage.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestAppHome.h"
#include "ui/OVThemeManager.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

const QString notice = QStringLiteral("Not all Attachments could not be loaded.");

class MessagePage : public TestAppHomeFixture
{
protected:
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }

    // A type-1 message whose body is the text in Base64 (or the raw text when asked).
    static Message *statusMessage(const QString &body, const QList<QPair<QString, QString>> &attachments = {}, bool encode = true)
    {
        Message *message = Message::insertMessageIntoContext(context());
        message->setType(1);
        message->setText(encode ? OVUtilities::base64FromString(body) : body);
        for (const auto &[type, guid] : attachments) {
            MessageAttachment *attachment = MessageAttachment::insertNewObjectInContext(context());
            attachment->setType(type);
            attachment->setGuid(guid);
            message->addAttachmentsObject(attachment);
        }
        return message;
    }
    static std::optional<QString> page(const Message *message)
    {
        const std::optional<QString> encoded = OVMessagePage::encodedMessagePage(message, notice);
        if (!encoded)
            return std::nullopt;
        return OVUtilities::decodeBase64String(*encoded);
    }
    static QString line(const QString &title, const QString &target, const QString &text)
    {
        return title + ": " + OVMessagePage::attachmentIconHTML() + " <a href=\"" + target + "\">" + text + "</a><p class=\"ex2\"></p>";
    }
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        Document *document = Document::insertNewObjectInContext(context());
        document->setFileID("doc-1");
        document->setDisplayName("FCOM Vol. 1");
        document->setFileName("A320/FCOM 1.pdf");
        EReport *form = EReport::insertNewObjectInContext(context());
        form->setGuid("form-1");
        form->setState("0 definition");
        form->setDisplayName("Fuel log");
        form->setServerPath("forms/fuel.xml");
        EReport *filled = EReport::insertNewObjectInContext(context());
        filled->setGuid("form-2");
        filled->setState("2 submitted");
        filled->setDisplayName("Sent fuel log");
        filled->setServerPath("forms/sent.xml");
        LinkListItem *link = LinkListItem::insertNewObjectInContext(context());
        link->setLinkEntryID("link-1");
        link->setDisplayName("Weather");
        OVNews *news = OVNews::insertNewObjectInContext(context());
        news->setNewsEntryID("news-1");
        OVNews *titled = OVNews::insertNewObjectInContext(context());
        titled->setNewsEntryID("news-2");
        titled->setTitle("Roster");
        ASSERT_TRUE(context()->save());
    }
};

TEST_F(MessagePage, GoldenPagesOfTheEdgeCases)
{
    ASSERT_FALSE(OVMessagePage::attachmentIconHTML().isEmpty());
    const QString document = line("Document", "orvanta://documentation/viewer/A320/FCOM%201.pdf?page=1", "FCOM Vol. 1");
    const QString form = line("eForm", "orvanta://eforms/editor/forms/fuel.xml", "Fuel log");
    const QString weblink = line("Weblink", "orvanta://weblinks/viewer?linkEntryID=link-1", "Weather");
    struct Case
    {
        const char *name;
        QString body;
        QList<QPair<QString, QString>> attachments;
        std::optional<QString> page;
    };
    const Case cases[] = {
        {"no attachments, both placeholders", "A @3%B@4% C", {}, QString("A B C")},
        {"attachments without placeholder", "Text", {{"document", "doc-1"}}, "Text <br> <br>" + document},
        {"both placeholders, one missing", "T1@3%T2@4%", {{"document", "doc-1"}, {"weblink", "gone"}},
         "T1" + document + "T2" + notice + " <br> "},
        {"two missing, notice once", "X @4% Y", {{"news", "gone"}, {"document", "gone"}}, "X " + notice + " Y <br> <br>"},
        {"missing without @4% shows no notice", "X", {{"weblink", "gone"}}, QString("X <br> <br>")},
        {"capital Document is unknown", "X @4%", {{"Document", "doc-1"}}, "X " + notice + " <br> <br>"},
        {"news without title", "@3%", {{"news", "news-1"}}, line("News", "orvanta://news", "") + " <br> "},
        {"news with title", "@3%", {{"news", "news-2"}}, line("News", "orvanta://news", "Roster") + " <br> "},
        {"only templates count", "@3%@4%", {{"eform-definition", "form-1"}, {"eform-definition", "form-2"}},
         form + notice + " <br> "},
        {"weblink", "@3%", {{"weblink", "link-1"}}, weblink + " <br> "},
        {"no kind", "@3%", {{QString(), "doc-1"}}, QString(" <br> ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page(statusMessage(c.body, c.attachments)), c.page);
    }
    // A body that is no Base64: no page without attachments, the list alone with them.
    EXPECT_FALSE(page(statusMessage("not base64!", {}, false)));
    EXPECT_FALSE(OVMessagePage::encodedMessagePage(statusMessage("//79", {}, false), notice));
    EXPECT_EQ(page(statusMessage("not base64!", {{"weblink", "link-1"}}, false)), " <br> <br>" + weblink);
}

TEST_F(MessagePage, HostileNamesAndPathsStayText)
{
    Document *document = Document::insertNewObjectInContext(context());
    document->setFileID("doc-evil");
    document->setDisplayName("\"><script>alert(1)</script>");
    document->setFileName("javascript:alert(1)/\"><script>x</script>");
    LinkListItem *link = LinkListItem::insertNewObjectInContext(context());
    link->setLinkEntryID("a\"&b=<c>/d");
    link->setDisplayName("<img src=x onerror=alert(1)>");
    ASSERT_TRUE(context()->save());
    const std::optional<QString> html = page(statusMessage("@3%", {{"document", "doc-evil"}, {"weblink", "a\"&b=<c>/d"}}));
    ASSERT_TRUE(html);
    EXPECT_FALSE(html->contains("<script")) << html->toStdString();
    EXPECT_FALSE(html->contains("<img src=x"));
    EXPECT_TRUE(html->contains("orvanta://documentation/viewer/javascript%3Aalert%281%29/%22%3E%3Cscript%3Ex%3C/script%3E?page=1\">"
                               "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;</a>"));
    EXPECT_TRUE(html->contains("linkEntryID=a%22%26b%3D%3Cc%3E%2Fd\">&lt;img src=x onerror=alert(1)&gt;</a>"));
    // A push text is escaped, line breaks kept.
    EXPECT_EQ(OVMessagePage::plainTextHTML("<b>Gate</b> & \"4\"\nnow"), "&lt;b&gt;Gate&lt;/b&gt; &amp; &quot;4&quot;<br>now");
}

TEST_F(MessagePage, LargeBodiesAndManyAttachments)
{
    const QString big = QString(5 * 1024 * 1024, QLatin1Char('x'));
    EXPECT_EQ(page(statusMessage(big))->size(), big.size());
    QList<QPair<QString, QString>> many;
    for (int i = 0; i < 1000; ++i)
        many.append({i % 2 ? "document" : "weblink", i % 2 ? "doc-1" : QString("missing-%1").arg(i)});
    const std::optional<QString> html = page(statusMessage("@3%@4%", many));
    ASSERT_TRUE(html);
    EXPECT_EQ(html->count("<a href="), 500);
    EXPECT_EQ(html->count(notice), 1);
}

TEST_F(MessagePage, TheIconIsTheClipInTheThemesTextColour)
{
    for (OVUITheme *theme : {OVThemeManager::sharedThemeManager()->dayTheme(), OVThemeManager::sharedThemeManager()->nightTheme()}) {
        OVThemeManager::sharedThemeManager()->setCurrentTheme(theme);
        const QString tag = OVMessagePage::attachmentIconHTML();
        const QString start = "<img class='ovAttachmentIcon' src='data:application/png;base64,";
        ASSERT_TRUE(tag.startsWith(start));
        ASSERT_TRUE(tag.endsWith("' width='20' height='20'>"));
        const QString base64 = tag.mid(start.size(), tag.size() - start.size() - 25);
        const QImage image = QImage::fromData(QByteArray::fromBase64(base64.toLatin1()), "PNG");
        ASSERT_FALSE(image.isNull());
        const QColor text = theme->colorForName("textColor");
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255) {
                    ++painted;
                    EXPECT_EQ(pixel.rgb(), text.rgb());
                }
            }
        EXPECT_GT(painted, 20);
    }
}

TEST_F(MessagePage, WrapPlacesStyleAndScript)
{
    QFile script(OVBundle::pathForResource("orvanta.js"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    QString css = OVThemeManager::sharedThemeManager()->cssThemesString();
    css.remove('\n');
    // The body in the app's own face, not the engine's serif default.
    const QString blocks = "<style>" + css + "body { font-size: 28px; font-family: \"Noto Sans\", \"DejaVu Sans\", sans-serif; }</style><script>"
        + QString::fromUtf8(script.readAll()) + "</script>";
    EXPECT_EQ(OVMessagePage::wrapHTML("Gate 4"), "<html><head>" + blocks + "</head><body>Gate 4</body></html>");
    EXPECT_EQ(OVMessagePage::wrapHTML("<html><head><title>t</title></head><body><head>x</body></html>"),
              "<html><head>" + blocks + "<title>t</title></head><body><head>" + blocks + "x</body></html>");
    EXPECT_EQ(OVMessagePage::wrapHTML("<HEAD></HEAD>A"), "<html><head>" + blocks + "</head><body><HEAD></HEAD>A</body></html>");
    EXPECT_FALSE(css.contains('\n'));
    EXPECT_TRUE(css.contains("{"));

    // Without a readable orvanta.js the text stays as it is.
    appHome().useOwnResources();
    QFile::remove(QDir(appHome().resourcesPath()).filePath("orvanta.js"));
    ASSERT_TRUE(OVBundle::pathForResource("orvanta.js").isEmpty());
    EXPECT_EQ(OVMessagePage::wrapHTML("<p>Gate</p>"), "<p>Gate</p>");
    EXPECT_EQ(OVMessagePage::wrapHTML(""), "");
}

}
