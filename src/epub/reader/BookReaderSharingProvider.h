#pragma once

#include <QImage>
#include <QString>
#include <QVariant>
#include <optional>

// The item the reader hands to the share sheet for a chapter, highlights or a quote: mail gets
// the HTML text when there is one, a post to a social network the image when there is one,
// every other way of sharing the plain text; the subject serves every activity that asks.
// Values only; any thread.
class BookReaderSharingProvider
{
public:
    static QString mailActivityType() { return QStringLiteral("orvanta.activity.mail"); }
    static QString socialPostActivityType() { return QStringLiteral("orvanta.activity.social-post"); }

    BookReaderSharingProvider(const QString &subject, const QString &text, const std::optional<QString> &html = std::nullopt,
                              const QImage &image = {});

    // What the share sheet shows before it asks for the item: a text.
    QVariant placeholderItem() const { return QString(); }
    QString subjectForActivityType(const std::optional<QString> &activityType) const;
    // A QString (plain text or HTML) or a QImage.
    QVariant itemForActivityType(const std::optional<QString> &activityType) const;

    const QString subject;
    const QString text;
    const std::optional<QString> html;
    const QImage image;
};
