/*
 * Holds one shared item in several forms and picks the form by the activity type, with the plain
 * text as fallback.
 */
#include "epub/reader/BookReaderSharingProvider.h"

BookReaderSharingProvider::BookReaderSharingProvider(const QString &subject, const QString &text,
                                                     const std::optional<QString> &html, const QImage &image)
    : subject(subject)
    , text(text)
    , html(html)
    , image(image)
{
}

QString BookReaderSharingProvider::subjectForActivityType(const std::optional<QString> &activityType) const
{
    Q_UNUSED(activityType);
    return subject;
}

QVariant BookReaderSharingProvider::itemForActivityType(const std::optional<QString> &activityType) const
{
    // HTML that is set but empty still goes to mail; only unset HTML falls through to the text.
    if (activityType && html && *activityType == mailActivityType())
        return *html;
    if (activityType && *activityType == socialPostActivityType() && !image.isNull())
        return image;
    return text;
}
