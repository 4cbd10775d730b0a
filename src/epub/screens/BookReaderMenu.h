#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

class BookReader;
class BookReaderConfig;
class BookReaderCenterHost;
class QFont;

// The common part of the reader's bottom menus (font and display, player): a transparent view
// over the whole reading screen with the visible panel anchored to its bottom edge. A tap on the
// transparent part closes it; taps inside the panel never do. Made anew for each opening, gone
// once closed. Main thread.
class BookReaderMenu : public QWidget
{
    Q_OBJECT
public:
    // Titles and unselected images: white at 0.5, alpha 0.7.
    static QColor normalColor();
    // "Lato" light at 17 (the reader's menu face).
    static QFont menuFont(int pixelSize = 17);
    // A named image of the reader's bundle, else of the app's icons; null when neither has it.
    static QImage namedImage(const QString &name);
    // The image drawn in one colour through its alpha; null stays null.
    static QImage tinted(const QImage &image, const QColor &color);

    QWidget *menuView() const { return m_menuView; }
    // The reader's tint as it reads on the menu's panel (white by day, the night menu colour by
    // night).
    QColor selectedColor() const;
    BookReader *bookReader() const { return m_bookReader; }
    BookReaderConfig *readerConfig() const { return m_readerConfig; }
    // True only for the menu's own transparent view (both absent counts as equal).
    bool gestureRecognizerShouldReceiveTouch(const QWidget *touchedView) const;
    bool prefersStatusBarHidden() const;
    // Closes the menu on a later turn; the centre shows its bars again unless they hide on tap.
    void tapGesture();

Q_SIGNALS:
    void dismissed();

protected:
    BookReaderMenu(BookReader *bookReader, BookReaderConfig *readerConfig, QWidget *parent);
    // Puts the menu over the whole of the screen it is shown on, and keeps it there.
    void coverParent();
    // The panel: height from the bottom, the background colour, the shadow.
    QWidget *makeMenuView(qreal height, const QColor &background);
    QWidget *makeSeparator(const QRectF &frame, QWidget *parent) const;
    BookReaderCenterHost *readerCenter() const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *touchedView(const QPoint &position);

    QPointer<BookReader> m_bookReader;
    BookReaderConfig *m_readerConfig;
    QWidget *m_menuView = nullptr;
    bool m_pressedOutside = false;
    bool m_closing = false;
};
