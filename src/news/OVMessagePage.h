#pragma once

#include <QList>
#include <QString>
#include <optional>

class Message;
class MessageAttachment;

// The HTML page of a stored message, as the message viewer shows it. A server status message's
// Base64 body gets the list of its attachments merged in: one line per attachment whose item is
// on the device (kind, paper clip, a link of the app's own scheme), and the caller's notice for
// those that are not. "@3%" in the body places the list, "@4%" the notice.
//
// Outside text never changes the markup: the names of linked items are HTML-escaped and the
// ids and paths in link targets percent-encoded (their "/" kept). Main thread only: the items
// are looked up in the main object context.
namespace OVMessagePage {

// "@3%" and "@4%".
QString attachmentsPlaceholder();
QString noticePlaceholder();

// The message's page, Base64 of its UTF-8 text; none when the body is not Base64 of UTF-8 text
// and there are no attachments.
std::optional<QString> encodedMessagePage(const Message *message, const QString &couldNotBeLoadedString);
// The lines of the attachments, in the given order; each one not on the device is the notice.
QString attachmentsHTML(const QList<MessageAttachment *> &attachments, const QString &couldNotBeLoadedString);
// The paper-clip image tag (20 x 20, tinted with the theme's text colour, of the class
// "ovAttachmentIcon"), empty without one.
QString attachmentIconHTML();
// The paper clip in the theme's text colour as a data URL; empty without one.
QString attachmentIconSource();
// A script that gives the page's paper clips the current theme's colour (a page made under
// another theme keeps its images otherwise).
QString attachmentIconRetintScript();

// The page the viewer loads: the theme's CSS, a 28 px body font and the app's orvanta.js, placed
// after every "<head>" or, without one, in a new document around the text. Without a readable
// orvanta.js the text is returned as it is.
QString wrapHTML(const QString &html);
// A push message's plain text as HTML: escaped, line breaks kept.
QString plainTextHTML(const QString &text);

}
