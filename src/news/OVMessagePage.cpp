/*
 * Turns a stored message into the HTML its viewer shows. encodedMessagePage decodes the body, lets
 * attachmentsHTML look up each attachment and write its line, puts the list and the notice at
 * their marks and encodes the result as Base64 again. wrapHTML works on plain HTML, so such a page
 * has to be decoded before it goes there. Icons are embedded as image data in the colour of the
 * theme at that time, which is why a separate script exists to recolour them.
 */
#include "news/OVMessagePage.h"

#include "core/OVBundle.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/EReport.h"
#include "model/LinkListItem.h"
#include "model/Message.h"
#include "model/MessageAttachment.h"
#include "model/OVNews.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVMainThread.h"
#include "ui/OVKitIcons.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QUrl>

namespace {

// The parts of one line in the attachment list. Title and linkTarget go into the HTML as they are,
// so whoever fills them must keep markup out. Only linkText is escaped by attachmentsHTML, and it
// may hold any text.
struct AttachmentLine
{
    QString title;
    QString linkTarget;
    QString linkText;
};

// A path or id inside a link target: everything but letters, digits, "-._~" and the path's
// "/" is percent-encoded, so no quote, space or colon of outside text reaches the attribute.
QString encodedLinkPart(const QString &part, bool keepSeparators)
{
    // Percent-encoding leaves only ASCII, so Latin-1 loses nothing. With separators kept, "a b/c"
    // becomes "a%20b/c"; without, "a%20b%2Fc".
    return QString::fromLatin1(QUrl::toPercentEncoding(part, keepSeparators ? QByteArray("/") : QByteArray()));
}

// Gives no line when the item is not found, when the name or target its link needs is empty, or
// when the kind is unknown. The caller treats all these cases alike and shows its notice.
std::optional<AttachmentLine> lineForAttachment(const MessageAttachment *attachment, OVManagedObjectContext *context)
{
    const QString kind = attachment->type();
    // The lookups get an empty text in place of a null one.
    const QString guid = attachment->guid().isNull() ? QStringLiteral("") : attachment->guid();
    if (kind == QLatin1String("document")) {
        const Document *document = CoreDataHelper::documentById(guid, context);
        if (!document || document->displayName().isEmpty() || document->totalPath().isEmpty())
            return std::nullopt;
        return AttachmentLine{OVLocalizedString("Document"),
                              QStringLiteral("orvanta://documentation/viewer/") + encodedLinkPart(document->totalPath(), true)
                                  + QStringLiteral("?page=1"),
                              document->displayName()};
    }
    if (kind == QLatin1String("eform-definition")) {
        const QList<EReport *> templates = CoreDataHelper::eReportWithGUID(guid, QStringLiteral("0 definition"), context);
        // If several entries share the id, the first one found is used.
        const EReport *form = templates.isEmpty() ? nullptr : templates.first();
        if (!form || form->displayName().isEmpty() || form->serverPath().isEmpty())
            return std::nullopt;
        return AttachmentLine{OVLocalizedString("eForm"),
                              QStringLiteral("orvanta://eforms/editor/") + encodedLinkPart(form->serverPath(), true), form->displayName()};
    }
    if (kind == QLatin1String("weblink")) {
        const QList<LinkListItem *> links = CoreDataHelper::weblinkWithID(guid, context);
        const LinkListItem *link = links.isEmpty() ? nullptr : links.first();
        if (!link || link->displayName().isEmpty() || link->linkEntryID().isEmpty())
            return std::nullopt;
        // The id is a query value and not a path, so its slashes are encoded too.
        return AttachmentLine{OVLocalizedString("Weblink"),
                              QStringLiteral("orvanta://weblinks/viewer?linkEntryID=") + encodedLinkPart(link->linkEntryID(), false),
                              link->displayName()};
    }
    if (kind == QLatin1String("news")) {
        const OVNews *news = CoreDataHelper::newsById(guid, context);
        if (!news)
            return std::nullopt;
        // This link opens the news as a whole and carries no id, so finding the item is enough.
        return AttachmentLine{OVLocalizedString("News"), QStringLiteral("orvanta://news"), news->title()};
    }
    return std::nullopt;
}

}

namespace OVMessagePage {

QString attachmentsPlaceholder() { return QStringLiteral("@3%"); }
QString noticePlaceholder() { return QStringLiteral("@4%"); }

QString attachmentIconHTML()
{
    const QString source = attachmentIconSource();
    if (source.isEmpty())
        return QString();
    // The class name is what attachmentIconRetintScript selects by, so the two have to change
    // together. The data URL contains no quote that could end the attribute.
    return QStringLiteral("<img class='ovAttachmentIcon' src='") + source + QStringLiteral("' width='20' height='20'>");
}

QString attachmentIconRetintScript()
{
    const QString source = attachmentIconSource();
    if (source.isEmpty())
        return QString();
    // The data URL is base64 and the scheme's own characters: nothing in it ends the string.
    return QStringLiteral("document.querySelectorAll('img.ovAttachmentIcon').forEach(function (icon) { icon.src = '%1'; });")
        .arg(source);
}

QString attachmentIconSource()
{
    const QIcon icon = OVKitIcons::iconImageWithName(QStringLiteral("paperclip@2x"));
    if (icon.isNull())
        return QString();
    const OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor tint = theme ? theme->colorForName(QStringLiteral("textColor")) : QColor(Qt::black);
    // The picture is asked for at 40 by 40 while the tag shows it at 20 by 20, which keeps it
    // sharp on dense screens. Without a theme the tint is black.
    const QImage image = OVTemplateImage::tinted(icon.pixmap(QSize(40, 40)).toImage(), tint);
    if (image.isNull())
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return QString();
    return QStringLiteral("data:application/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString attachmentsHTML(const QList<MessageAttachment *> &attachments, const QString &couldNotBeLoadedString)
{
    OV_ASSERT_MAIN_THREAD();
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    // Every line carries the same icon: it is drawn once per list.
    std::optional<QString> icon;
    QString html;
    for (const MessageAttachment *attachment : attachments) {
        const std::optional<AttachmentLine> line = attachment ? lineForAttachment(attachment, context) : std::nullopt;
        if (!line) {
            // The notice goes in word for word, once per attachment without a line.
            // encodedMessagePage later finds it by this exact text.
            html += couldNotBeLoadedString;
            continue;
        }
        // A missing icon is an empty string, which still counts as set here, so a failed drawing
        // is not tried again for each line.
        if (!icon)
            icon = attachmentIconHTML();
        html += line->title + QStringLiteral(": ") + *icon + QLatin1Char(' ') + QStringLiteral("<a href=\"") + line->linkTarget
            + QStringLiteral("\">") + line->linkText.toHtmlEscaped() + QStringLiteral("</a>") + QStringLiteral("<p class=\"ex2\"></p>");
    }
    return html;
}

std::optional<QString> encodedMessagePage(const Message *message, const QString &couldNotBeLoadedString)
{
    OV_ASSERT_MAIN_THREAD();
    if (!message)
        return std::nullopt;
    const QString text = message->text();
    const std::optional<QString> body = text.isNull() ? std::nullopt : OVUtilities::decodeBase64String(text);
    const QList<MessageAttachment *> attachments = message->attachments();
    std::optional<QString> page;
    if (!attachments.isEmpty()) {
        QString list = attachmentsHTML(attachments, couldNotBeLoadedString);
        // Without a readable body the page starts empty, so the attachments alone still make a
        // page.
        QString result = body.value_or(QString()) + QStringLiteral(" <br> ");
        // The list may hold the notice several times. All copies are taken out and the notice goes
        // to the body's "@4%" instead: with two of three attachments missing, the list keeps one
        // line. An empty notice has to be ruled out first, since every text contains the empty
        // one.
        if (!couldNotBeLoadedString.isEmpty() && list.contains(couldNotBeLoadedString)) {
            list.remove(couldNotBeLoadedString);
            result.replace(noticePlaceholder(), couldNotBeLoadedString);
        } else {
            result.remove(noticePlaceholder());
        }
        // The list goes in after the notice mark has been dealt with, so an item whose name
        // contains "@4%" keeps its name. A body without "@3%" gets the list at its end.
        if (result.contains(attachmentsPlaceholder()))
            result.replace(attachmentsPlaceholder(), list);
        else
            result += QStringLiteral("<br>") + list;
        page = result;
    } else if (body) {
        QString result = *body;
        // With no attachments there is nothing to place, and the marks must not show up as text.
        result.remove(attachmentsPlaceholder());
        result.remove(noticePlaceholder());
        page = result;
    }
    if (!page)
        return std::nullopt;
    return OVUtilities::base64FromString(*page);
}

QString wrapHTML(const QString &html)
{
    QFile script(OVBundle::pathForResource(QStringLiteral("orvanta.js")));
    if (script.fileName().isEmpty() || !script.open(QIODevice::ReadOnly))
        return html;
    // The theme's text is joined outside the arg call below, so a percent sign in the CSS is never
    // taken for a place marker. The body rule comes last and so wins over an earlier one of equal
    // weight.
    QString styleText = OVThemeManager::sharedThemeManager()->cssThemesString();
    styleText.remove(QLatin1Char('\n'));
    // In the app's own face: the engine's default is a serif one.
    styleText += QStringLiteral("body { font-size: 28px; font-family: \"%1\", \"DejaVu Sans\", sans-serif; }")
                     .arg(QString::fromLatin1(OVThemeFonts::themeFamily));
    const QString blocks = QStringLiteral("<style>") + styleText + QStringLiteral("</style>") + QStringLiteral("<script>")
        + QString::fromUtf8(script.readAll()) + QStringLiteral("</script>");
    const QString head = QStringLiteral("<head>");
    // The match is exact and case-sensitive. A page whose head tag is written differently takes
    // the path below and is wrapped.
    if (html.contains(head)) {
        QString result = html;
        return result.replace(head, head + blocks);
    }
    return QStringLiteral("<html><head>") + blocks + QStringLiteral("</head><body>") + html + QStringLiteral("</body></html>");
}

QString plainTextHTML(const QString &text)
{
    // Escaping comes first, as it would otherwise turn the added break tags into visible text.
    QString escaped = text.toHtmlEscaped();
    // The pair is replaced before the single line feed, or each Windows line end would leave a
    // stray carriage return in front of its break.
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return escaped;
}

}
