/*
 * Builds the player menu's rows in one pass and turns clicks into calls on the audio player and
 * the reader. The constructor ends in viewDidLoad, which returns early without a reader or a
 * configuration and then leaves the control pointers null. The player is looked up through the
 * reader for each action, so nothing here keeps a pointer to it. The rate control reports back
 * through segmentViewDidSelect, which listens only while the menu is shown. The style buttons go
 * through changeStyle, which stores the style in the reader, redraws the buttons and tells the
 * page on screen.
 */
#include "epub/screens/BookReaderPlayerMenu.h"

#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/reader/BookReaderConfig.h"
#include "ui/SMSegment.h"
#include "ui/SMSegmentView.h"

#include <QPainter>
#include <QPushButton>

namespace {

constexpr int playerMenuButtonSize = 55;
// A step is the button's 55 plus a gap of 32. With the same 32 before the first and after the last
// button this gives 4 * 32 + 3 * 55 = 293, the width below.
constexpr int playerMenuButtonStep = 87;
// The three player buttons span this width; narrower views start them left of 0.
constexpr int playerMenuButtonsWidth = 293;

// The two pictures are filed under the icon's Off and On states, which a checkable button picks by
// its checked state, so setChecked alone swaps them. A picture that could not be loaded is left
// out.
QIcon playerMenuIcon(const QString &offName, const QColor &offColor, const QString &onName, const QColor &onColor)
{
    QIcon icon;
    const QImage off = BookReaderMenu::tinted(BookReaderMenu::namedImage(offName), offColor);
    const QImage on = BookReaderMenu::tinted(BookReaderMenu::namedImage(onName), onColor);
    if (!off.isNull())
        icon.addPixmap(QPixmap::fromImage(off), QIcon::Normal, QIcon::Off);
    if (!on.isNull())
        icon.addPixmap(QPixmap::fromImage(on), QIcon::Normal, QIcon::On);
    return icon;
}

QPushButton *playerMenuButton(QWidget *parent, const QString &name, int x, const QIcon &icon)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(x, 0, playerMenuButtonSize, playerMenuButtonSize);
    button->setFlat(true);
    button->setCheckable(true);
    button->setIcon(icon);
    button->setIconSize(QSize(30, 30));
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}

BookReaderStyleButton::BookReaderStyleButton(MediaOverlayStyle style, QWidget *parent) : QAbstractButton(parent), m_style(style)
{
    setCheckable(true);
    setFont(BookReaderMenu::menuFont());
    setCursor(Qt::PointingHandCursor);
    m_chipColor = BookReaderMenu::normalColor();
}

QString BookReaderStyleButton::titleForState() const
{
    return isChecked() ? selectedTitle : normalTitle;
}

QColor BookReaderStyleButton::titleColorForState() const
{
    return isChecked() ? selectedTitleColor : normalTitleColor;
}

void BookReaderStyleButton::setChipColor(const QColor &color)
{
    m_chipColor = color;
    update();
}

void BookReaderStyleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QString title = titleForState();
    const QFontMetricsF metrics(font());
    // The box is measured from the title of the current state and then centred, so the chip and
    // the dotted line follow the title's width when the two titles differ.
    QRectF text(QPointF(0, 0), QSizeF(metrics.horizontalAdvance(title), metrics.height()));
    text.moveCenter(QRectF(rect()).center());
    if (m_style == MediaOverlayStyle::defaultStyle) {
        // The title stands on a chip 8 wider than itself.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_chipColor);
        painter.drawRoundedRect(text.adjusted(-4, 0, 4, 0), 3, 3);
    }
    painter.setPen(titleColorForState());
    painter.drawText(text, Qt::AlignCenter, title);
    if (m_style == MediaOverlayStyle::underline) {
        QPen dots(isChecked() ? underlineSelectedColor : underlineNormalColor, 1, Qt::DotLine);
        painter.setPen(dots);
        // The height comes from the font itself: the baseline is the top plus the ascent, and the
        // underline position is counted down from there.
        const qreal y = text.top() + metrics.ascent() + metrics.underlinePos() + 0.5;
        painter.drawLine(QPointF(text.left(), y), QPointF(text.right(), y));
    }
}

BookReaderPlayerMenu::BookReaderPlayerMenu(BookReader *bookReader, BookReaderConfig *readerConfig, QWidget *parent)
    : BookReaderMenu(bookReader, readerConfig, parent)
{
    setObjectName(QStringLiteral("bookReaderPlayerMenu"));
    // The controls are placed from the width() the menu has at this moment, so the width must be
    // right before this call.
    viewDidLoad();
}

BookReaderPlayerMenu *BookReaderPlayerMenu::present(QWidget *over, BookReader *bookReader, BookReaderConfig *readerConfig)
{
    auto *menu = new BookReaderPlayerMenu(bookReader, readerConfig, over);
    menu->show();
    menu->raise();
    return menu;
}

BookReaderAudioPlayer *BookReaderPlayerMenu::audioPlayer() const
{
    // Null when there is no reader, when the reader has no player, or when its player is of
    // another class; callers have to check.
    return bookReader() ? dynamic_cast<BookReaderAudioPlayer *>(bookReader()->readerAudioPlayer()) : nullptr;
}

void BookReaderPlayerMenu::viewDidLoad()
{
    BookReaderConfig *config = readerConfig();
    BookReader *reader = bookReader();
    if (!config || !reader)
        return;
    const int W = width();
    const bool night = reader->nightMode();
    QWidget *panel = makeMenuView(panelHeight, night ? config->nightModeNavBackground : config->daysModeNavBackground);
    const QColor normal = normalColor();
    const QColor selected = selectedColor();

    // Previous, play or pause, next.
    const int start = (W - playerMenuButtonsWidth) / 2;
    // With W = 375 the start is (375 - 293) / 2 = 41, so the buttons stand at 73, 160 and 247. The
    // last one ends at 302, which leaves 73 on the right as well.
    m_prev = playerMenuButton(panel, QStringLiteral("prevButton"), start + 32,
                              playerMenuIcon(QStringLiteral("prev-icon"), normal, QStringLiteral("prev-icon"), selected));
    connect(m_prev, &QPushButton::clicked, this, [this] {
        // The click has checked the button; unchecking it at once keeps it from staying in its
        // selected colour, since a chapter step has no lasting state.
        m_prev->setChecked(false);
        prevChapter();
    });
    // Checked stands for "playing": the On picture is the pause icon, the Off picture the play
    // icon.
    m_playPause = playerMenuButton(panel, QStringLiteral("playPauseButton"), m_prev->x() + playerMenuButtonStep,
                                   playerMenuIcon(QStringLiteral("play-icon"), selected, QStringLiteral("pause-icon"), selected));
    QFont buttonFont = menuFont(22);
    buttonFont.setWeight(QFont::Normal);
    m_playPause->setFont(buttonFont);
    BookReaderAudioPlayer *player = audioPlayer();
    m_playPause->setChecked(player && player->playing);
    // The button follows the player when it stops or starts on its own (a clip that cannot
    // play, the book's end), so that it never shows Pause over silence.
    if (player)
        connect(player, &BookReaderAudioPlayer::playingChanged, m_playPause, [this](bool playing) { m_playPause->setChecked(playing); });
    // A click has flipped the button already; togglePlay flips it, so undo the click's flip first.
    connect(m_playPause, &QPushButton::clicked, this, [this] {
        // Traced for a playing book: the click unchecks the button, this line checks it again, and
        // togglePlay unchecks it and pauses. Without this line the button would end up checked
        // over a paused player.
        m_playPause->setChecked(!m_playPause->isChecked());
        togglePlay();
    });
    m_next = playerMenuButton(panel, QStringLiteral("nextButton"), m_playPause->x() + playerMenuButtonStep,
                              playerMenuIcon(QStringLiteral("next-icon"), normal, QStringLiteral("next-icon"), selected));
    connect(m_next, &QPushButton::clicked, this, [this] {
        m_next->setChecked(false);
        nextChapter();
    });
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a button 55 high at 0
    // has its bottom at 54, and the line goes to 55.
    QWidget *separator1 = makeSeparator(QRectF(0, m_playPause->geometry().bottom() + 1, W, 1), panel);

    // Rate: its initial selection comes before the menu appears and is not passed on.
    const QVariantMap appearance{
        {QStringLiteral("OnSelectionBackgroundColour"), QColor(Qt::transparent)},
        {QStringLiteral("OffSelectionBackgroundColour"), QColor(Qt::transparent)},
        {QStringLiteral("OnSelectionTextColour"), selected},
        {QStringLiteral("OffSelectionTextColour"), normal},
        {QStringLiteral("VerticalMargin"), 17},
    };
    m_rate = new SMSegmentView(QRectF(15, separator1->geometry().bottom() + 1, W - 30, 55), QColor(Qt::transparent), 0, appearance, panel);
    m_rate->setObjectName(QStringLiteral("rateControl"));
    m_rate->setProperty("tag", rateControlTag);
    m_rate->setDelegate(this);
    // Segments are added in the order of the player's rates table, so a segment's index is the
    // rate index that applyRate and setCurrentAudioRate receive.
    for (int i = 0; i < int(std::size(BookReaderAudioPlayer::rates)); ++i)
        m_rate->addSegment(BookReaderAudioPlayer::rateTitle(i));
    m_rate->setSegmentTitleFont(menuFont());
    // The stored rate is checked against the segments that exist; a value outside them leaves the
    // control without a selection. This has to come after the segments are added.
    const qint64 rate = reader->currentAudioRate();
    if (rate >= 0 && rate < m_rate->numberOfSegments())
        m_rate->selectSegment(m_rate->segments().at(int(rate)));
    QWidget *separator2 = makeSeparator(QRectF(0, m_rate->frame().bottom(), W, 1), panel);

    // Styles.
    const int stylesTop = separator2->geometry().bottom() + 1;
    const qreal third = W / 3.0;
    const MediaOverlayStyle current = reader->currentMediaOverlayStyle();
    // The numeric value of a style is used as its column, as its object name and as the number in
    // the page script, so the enum's values and this row belong together. With W = 320 a third is
    // 106.67, and the columns start at 0, 107 and 213.
    for (MediaOverlayStyle style : {MediaOverlayStyle::defaultStyle, MediaOverlayStyle::underline, MediaOverlayStyle::textColor}) {
        auto *button = new BookReaderStyleButton(style, panel);
        button->setObjectName(QStringLiteral("styleButton%1").arg(int(style)));
        button->setGeometry(QRectF(third * int(style), stylesTop, third, 55).toRect());
        button->normalTitle = config->localizedPlayerMenuStyle;
        button->selectedTitle = config->localizedPlayerMenuStyle;
        switch (style) {
        case MediaOverlayStyle::defaultStyle:
            button->normalTitleColor = night ? config->nightModeMenuBackground : QColor(Qt::white);
            // The title of the default style keeps one colour in both states; its selection shows
            // in the chip's colour instead.
            button->selectedTitleColor = button->normalTitleColor;
            break;
        case MediaOverlayStyle::underline:
            button->normalTitle = QStringLiteral("Style");
            button->normalTitleColor = normal;
            button->selectedTitleColor = night ? QColor(Qt::white) : QColor(Qt::black);
            button->underlineNormalColor = normal;
            button->underlineSelectedColor = selected;
            break;
        case MediaOverlayStyle::textColor:
            button->normalTitleColor = normal;
            button->selectedTitleColor = selected;
            break;
        }
        // setChecked does not emit clicked, so marking the stored style here does not run
        // changeStyle.
        button->setChecked(style == current);
        if (style == MediaOverlayStyle::defaultStyle && style == current)
            button->setChipColor(selected);
        connect(button, &QAbstractButton::clicked, this, [this, button] { changeStyle(button); });
        m_styleOptionBtns << button;
    }
    for (int i = 1; i <= 2; ++i)
        makeSeparator(QRectF(m_styleOptionBtns[i]->x(), stylesTop, 1, 55), panel);
}

void BookReaderPlayerMenu::showEvent(QShowEvent *event)
{
    BookReaderMenu::showEvent(event);
    // Set after the base class has handled the event; from here on a change of the rate control
    // counts as the user's choice.
    m_viewDidAppear = true;
}

void BookReaderPlayerMenu::hideEvent(QHideEvent *event)
{
    m_viewDidAppear = false;
    BookReaderMenu::hideEvent(event);
}

void BookReaderPlayerMenu::prevChapter()
{
    if (BookReaderAudioPlayer *player = audioPlayer())
        player->playPrevChapter();
}

void BookReaderPlayerMenu::nextChapter()
{
    if (BookReaderAudioPlayer *player = audioPlayer())
        player->playNextChapter();
}

void BookReaderPlayerMenu::togglePlay()
{
    // The button flips first, but the player's own playing flag decides between pause and play, so
    // the action does not depend on how the button looks.
    m_playPause->setChecked(!m_playPause->isChecked());
    BookReaderAudioPlayer *player = audioPlayer();
    if (!player)
        return;
    if (player->playing)
        player->pause();
    else
        player->play();
}

void BookReaderPlayerMenu::segmentViewDidSelect(SMSegmentView *segmentView, int index)
{
    // The initial selection made in viewDidLoad falls out here because the menu has not been shown
    // yet. The tag must match the one given to the rate control.
    if (!m_viewDidAppear || !segmentView || segmentView->property("tag").toInt() != rateControlTag)
        return;
    BookReaderAudioPlayer *player = audioPlayer();
    if (!player)
        return;
    // The playing audio gets the new rate first, then the reader stores it for the next time the
    // menu is built. With no player the method has returned already and nothing is stored.
    player->applyRate(index);
    if (BookReader *reader = bookReader())
        reader->setCurrentAudioRate(index);
}

void BookReaderPlayerMenu::changeStyle(BookReaderStyleButton *sender)
{
    BookReader *reader = bookReader();
    if (!reader || !sender)
        return;
    reader->setCurrentMediaOverlayStyle(sender->style());
    for (BookReaderStyleButton *button : std::as_const(m_styleOptionBtns)) {
        // Set for all three buttons, the sender included: a click on the style already chosen has
        // just unchecked it, and this checks it again.
        button->setChecked(button == sender);
        if (button->tag() == 0)
            button->setChipColor(button->isChecked() ? selectedColor() : normalColor());
    }
    BookReaderCenterHost *center = readerCenter();
    BookReaderPageHost *page = center ? center->currentPage() : nullptr;
    // The style is stored before this point and read back here, so a stored value of 1 runs
    // setMediaOverlayStyle("mediaOverlayStyle1"). Without a centre, page or web view the choice is
    // still kept in the reader.
    if (BookReaderWebViewHost *webView = page ? page->webView() : nullptr)
        webView->runScript(QStringLiteral("setMediaOverlayStyle(\"mediaOverlayStyle") + QString::number(int(reader->currentMediaOverlayStyle()))
                           + QStringLiteral("\")"));
}
