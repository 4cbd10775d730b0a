#pragma once

#include "epub/reader/BookReader.h"
#include "epub/screens/BookReaderMenu.h"
#include "ui/SMSegmentViewDelegate.h"

#include <QAbstractButton>
#include <QList>

class BookReaderAudioPlayer;
class QPushButton;

// One of the player menu's three style buttons: its title drawn as the style it stands for (on a
// chip, underlined with dots, or in the text colour). Checked while its style is the reader's.
class BookReaderStyleButton : public QAbstractButton
{
    Q_OBJECT
public:
    BookReaderStyleButton(MediaOverlayStyle style, QWidget *parent);
    MediaOverlayStyle style() const { return m_style; }
    int tag() const { return int(m_style); }
    // The title shown in the current state ("Style" for an unselected underline button).
    QString titleForState() const;
    QColor titleColorForState() const;
    // The chip under the default button's title.
    QColor chipColor() const { return m_chipColor; }
    void setChipColor(const QColor &color);

    QString normalTitle;
    QString selectedTitle;
    QColor normalTitleColor;
    QColor selectedTitleColor;
    QColor underlineNormalColor;
    QColor underlineSelectedColor;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MediaOverlayStyle m_style;
    QColor m_chipColor;
};

// The player menu: previous chapter, play or pause, next chapter, the playback rate and the style
// that marks the passage read aloud. It acts on the book's audio player through the reader
// object. The reading centre opens it with present().
class BookReaderPlayerMenu : public BookReaderMenu, public SMSegmentViewDelegate
{
    Q_OBJECT
public:
    static constexpr int rateControlTag = 2;
    static constexpr int panelHeight = 165;

    BookReaderPlayerMenu(BookReader *bookReader, BookReaderConfig *readerConfig, QWidget *parent);
    static BookReaderPlayerMenu *present(QWidget *over, BookReader *bookReader, BookReaderConfig *readerConfig);

    QPushButton *prevButton() const { return m_prev; }
    QPushButton *playPauseButton() const { return m_playPause; }
    QPushButton *nextButton() const { return m_next; }
    SMSegmentView *rateControl() const { return m_rate; }
    const QList<BookReaderStyleButton *> &styleOptionBtns() const { return m_styleOptionBtns; }
    bool viewDidAppear() const { return m_viewDidAppear; }

    void prevChapter();
    void togglePlay();
    void nextChapter();
    void segmentViewDidSelect(SMSegmentView *segmentView, int index) override;
    void changeStyle(BookReaderStyleButton *sender);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void viewDidLoad();
    BookReaderAudioPlayer *audioPlayer() const;

    QPushButton *m_prev = nullptr;
    QPushButton *m_playPause = nullptr;
    QPushButton *m_next = nullptr;
    SMSegmentView *m_rate = nullptr;
    QList<BookReaderStyleButton *> m_styleOptionBtns;
    bool m_viewDidAppear = false;
};
