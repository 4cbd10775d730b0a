#pragma once

#include "platform/foundation/OVError.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class BookReaderConfig;
class BookReaderPageHost;
struct OVObjectSchema;

// The five highlight styles; a raw value outside 0 to 4 is yellow everywhere.
struct HighlightStyle
{
    enum Value : int { yellow = 0, green = 1, blue = 2, pink = 3, underline = 4 };

    // "highlight-yellow", "highlight-green", ... as the page's style sheet names them.
    static QString cssClass(qint64 style);
    // The raw value of a class name compared exactly; 0 for any other text.
    static int style(const QString &cssClass);
    // The display colour; at night the four colours at alpha 0.9, underline at 0.6.
    static QColor color(qint64 style, bool nightMode);
};

// One highlighted stretch of a chapter, stored in the reader's highlight database (one file for
// all books, the configuration's database) under its id. Store operations open the database on
// the calling thread for that one call, change it in one write transaction and report failures.
// Used by the reader's screens on the main thread.
class Highlight
{
public:
    // What finds one highlight element in a chapter's markup.
    struct MatchingHighlight
    {
        QString text;
        QString id;
        QString startOffset;
        QString endOffset;
        QString bookId;
        qint64 currentPage = 0;
    };

    std::optional<QString> bookId;
    std::optional<QString> content;
    std::optional<QString> contentPost;
    std::optional<QString> contentPre;
    std::optional<QDateTime> date;
    std::optional<QString> highlightId;
    qint64 page = 0;
    qint64 type = 0;
    qint64 startOffset = -1;
    qint64 endOffset = -1;
    std::optional<QString> noteForHighlight;

    // The stored schema: its class, properties in order and primary key.
    static const OVObjectSchema &schema();

    // Inserts the record or overwrites every property of the one with the same id; the
    // completion gets the error, or nothing on success.
    void persist(const BookReaderConfig &configuration,
                 const std::function<void(const std::optional<OVError> &)> &completion = {}) const;
    // Each returns the error of an open or a write that failed; nothing when the change was made
    // or there was nothing to change.
    std::optional<OVError> remove(const BookReaderConfig &configuration) const;
    static std::optional<OVError> deleteById(const BookReaderConfig &configuration, const QString &highlightId);
    static std::optional<OVError> setStyleById(const BookReaderConfig &configuration, const QString &highlightId,
                                               qint64 style);
    // The note of the stored highlight; a highlight the store does not hold is no change.
    static std::optional<OVError> setNoteById(const BookReaderConfig &configuration, const QString &highlightId,
                                              const QString &note);
    static std::optional<Highlight> findById(const BookReaderConfig &configuration, const QString &highlightId);
    // In the order they were first stored; empty when the database cannot be read.
    static QList<Highlight> allByBookId(const BookReaderConfig &configuration, const QString &bookId,
                                        const std::optional<qint64> &page = std::nullopt);
    static QList<Highlight> allHighlights(const BookReaderConfig &configuration);

    // The first element <highlight id="id" onclick="..." class="...">...</highlight> of the
    // markup with that id (compared as text), as a new record dated now; nothing without one.
    static std::optional<Highlight> fromPageHTML(const MatchingHighlight &matching);
    // Runs removeHighlightById on the page's web view; nothing (and no completion) without one.
    static void removeFromPage(BookReaderPageHost *page, const QString &highlightId,
                               std::function<void(const QString &)> completion = {});
    // The inner texts of every <span class="sentence">...</span> joined; the text itself when
    // it has none (or they are all empty).
    static QString joinSentenceSpans(const QString &text);
    // Capture group 1 of every match of the pattern joined, else the text unchanged.
    static QString joinCaptures(const QString &pattern, const QString &text);

    // Signed decimal digits with an optional sign; -1 for anything else.
    static qint64 offsetFromText(const QString &text);

private:
    // One property of the stored highlight with that id, in one write transaction.
    static std::optional<OVError> writeStoredValue(const BookReaderConfig &configuration, const QString &highlightId,
                                                   const QString &property, const QVariant &value);
    QVariantMap record() const;
    static Highlight fromRecord(const QVariantMap &record);
};
