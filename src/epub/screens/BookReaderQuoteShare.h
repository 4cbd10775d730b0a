#pragma once

#include "epub/model/BRBook.h"
#include "epub/reader/BookReaderConfig.h"

#include <QLinearGradient>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>

class BookReader;
class BookReaderShareSheet;
class QAction;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVariantAnimation;

// The quote card: a passage in large type with the book's title, its author and the logo over
// the chosen background, a square of the card width. Draws the background colour, then the
// background's picture at its opacity; a change of background dissolves over 0.4 s.
class BookReaderQuoteCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int transitionMs = 400;
    explicit BookReaderQuoteCard(QWidget *parent = nullptr);

    QLabel *quoteLabel() const { return m_quote; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *authorLabel() const { return m_author; }
    QLabel *logoImageView() const { return m_logo; }
    // The logo's height in the bottom row: the logo image's own, 0 without one.
    int logoHeight() const { return m_logoHeight; }
    // The card's vertical rule of its lower half, as its layout keeps it.
    QString bottomConstraint() const;
    void setLogo(const QImage &logo);
    // Background colour, picture and its opacity, the texts' colour and the logo tinted in it.
    void apply(const QuoteImage &background, bool animated);
    const QuoteImage &background() const { return m_background; }
    QColor textColor() const { return m_textColor; }
    bool isDissolving() const;
    // The change of background at its end at once (the card's picture taken for a share).
    void finishDissolve();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QLabel *m_quote = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_author = nullptr;
    QLabel *m_logo = nullptr;
    QImage m_logoImage;
    int m_logoHeight = 0;
    QuoteImage m_background;
    QColor m_textColor = Qt::white;
    QPixmap m_before;
    qreal m_beforeOpacity = 0;
    QVariantAnimation *m_dissolve = nullptr;
};

// One item of the backgrounds strip: the photo item (a camera over a dashed frame) or a
// background in its colours, framed thick in the tint when it is the chosen one.
class BookReaderQuoteStripItem : public QWidget
{
    Q_OBJECT
public:
    BookReaderQuoteStripItem(int item, QWidget *parent);
    int item() const { return m_item; }
    void configure(const QuoteImage *background, bool selected, const QColor &tint);
    int borderWidth() const { return m_borderWidth; }
    QColor borderColor() const { return m_borderColor; }

Q_SIGNALS:
    void clicked(int item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_item = 0;
    std::optional<QuoteImage> m_background;
    int m_borderWidth = 1;
    QColor m_borderColor;
};

// The quote screen: the passage the crew chose as a square card over a background of the strip
// below it (item 0 adds a photo: picked from a file, or taken when the device has a camera; then
// the configuration's backgrounds and the eight built-in ones), and Share, which hands the card's
// picture and its texts to the share sheet. Photos live only in this screen. A picture that cannot
// be read, or is too large to decode, is refused with a message and changes nothing. Main thread.
class BookReaderQuoteShare : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 400;
    static constexpr int stripHeight = 90;
    static constexpr int stripItemSide = 60;

    // The device's camera for the photo item; none (the default) leaves Take Photo out. The
    // capture hands its photo to the screen, or nothing when the crew cancelled.
    struct Camera
    {
        std::function<bool()> isAvailable;
        std::function<void(QWidget *parent, std::function<void(const QImage &photo)> captured)> capture;
    };
    static void setCamera(Camera camera);

    BookReaderQuoteShare(const QString &text, BookReaderConfig *readerConfig, BookReader *bookReader, BRBookRef book, QWidget *parent = nullptr);
    ~BookReaderQuoteShare() override;

    // The passage on one line: every line break becomes one blank; nothing else changes.
    static QString cleanedQuoteText(const QString &text);
    // A background of one colour, or of a two-colour gradient over a square of the card width
    // (points in the unit square, (0, 0) top left).
    static QuoteImage quoteImage(const QColor &color, double alpha, const QColor &textColor, const QColor &backgroundColor);
    static QuoteImage quoteImage(const QColor &from, const QColor &to, const QPointF &start, const QPointF &end, double alpha,
                                 const QColor &textColor, const QColor &backgroundColor);
    // The picker's edit of a photo: its centred square, scaled to the card.
    static QImage editedPhoto(const QImage &photo, int side);

    QString quoteText;
    QList<QuoteImage> dataSource;
    // The strip item of the chosen background: item k of 1 or more shows dataSource[k - 1].
    int selectedIndex = 0;

    BookReaderQuoteCard *filterImage() const { return m_card; }
    QScrollArea *collectionView() const { return m_strip; }
    QList<BookReaderQuoteStripItem *> stripItems() const { return m_items; }
    QAction *shareButton() const { return m_shareButton; }
    QAction *closeButton() const { return m_closeButton; }
    QMenu *photoMenu() const { return m_photoMenu; }

    void configureNavBar();
    void addDefaultBackgrounds();
    void selectBackground(int index);
    // A strip item as a tap chooses it: a background, or the photo item's menu.
    void didSelectItem(int item);
    // A picture file the crew picked: decoded, cut and added first; false (the crew told why,
    // nothing changed) when it could not be read.
    bool addPhotoFromFile(const QString &path);
    void addPhoto(const QImage &edited);
    // The subject and text of the share, and the card's picture.
    QString shareSubject() const;
    QString shareText() const;
    QImage cardImage() const;
    BookReaderShareSheet *shareQuote();

Q_SIGNALS:
    // A picked picture was refused; the crew was told with this text.
    void photoRefused(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void viewDidLoad();
    void reloadStrip();
    void chooseExisting();
    bool nightMode() const;

    QPointer<BookReader> m_bookReader;
    BookReaderConfig *m_readerConfig = nullptr;
    BRBookRef m_book;
    bool m_loaded = false;
    BookReaderQuoteCard *m_card = nullptr;
    QScrollArea *m_strip = nullptr;
    QWidget *m_stripContent = nullptr;
    QHBoxLayout *m_stripLayout = nullptr;
    QList<BookReaderQuoteStripItem *> m_items;
    QAction *m_shareButton = nullptr;
    QAction *m_closeButton = nullptr;
    QPointer<QMenu> m_photoMenu;
};
