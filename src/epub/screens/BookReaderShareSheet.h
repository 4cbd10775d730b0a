#pragma once

#include "epub/reader/BookReaderSharingProvider.h"
#include "epub/screens/BookReaderCenter.h"

#include <QImage>
#include <QMenu>

// The share sheet of a chapter, a highlight or a quote card, at its anchor: Copy puts the plain
// text and the HTML (and the card's picture) on the clipboard; Save writes the HTML, or the
// picture as PNG, to a file the crew chooses (whole or not at all); Mail composes a message of the
// subject, the text, the HTML and the picture and hands it to the desktop's mail program (without
// one it is kept and the crew told where). Printing and posting are not offered. Deletes itself
// when closed. Main thread only.
class BookReaderShareSheet : public QMenu
{
    Q_OBJECT
public:
    BookReaderShareSheet(const BookReaderCenter::ShareTexts &texts, QWidget *parent);
    // The items of a quote: the provider's texts and the card's picture.
    BookReaderShareSheet(const BookReaderSharingProvider &provider, const QImage &image, QWidget *parent);

    static BookReaderShareSheet *present(const BookReaderCenter::ShareTexts &texts, QWidget *anchorView, const QRect &anchor);
    const BookReaderCenter::ShareTexts &texts() const { return m_texts; }
    const QImage &image() const { return m_image; }
    void copy();
    // Writes the HTML to the path; false (and the file untouched) when it could not.
    bool saveTo(const QString &path) const;
    // Composes and hands on the message; false when it could not be handed to a mail program
    // (the crew is told why, and where the message was kept).
    bool mail() const;

private:
    void addItems();
    void chooseFile();

    BookReaderCenter::ShareTexts m_texts;
    QImage m_image;
};
