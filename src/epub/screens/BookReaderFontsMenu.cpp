/*
 * Builds the panel once, from top to bottom, in viewDidLoad() and turns the user's choices into
 * settings of the reader object. The controls start from the reader's current settings, and the
 * lower ones take their top from the row above, so changing one height moves the rest. Segment
 * choices arrive in segmentViewDidSelect(), which finds the control through tagOf(); slider moves
 * arrive in sliderValueChanged(). Both do nothing while the reading centre has no page. Selections
 * made during the build take the same path, so a control's member must be assigned before one of
 * its segments is selected.
 */
#include "epub/screens/BookReaderFontsMenu.h"

#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/reader/BookReaderFont.h"
#include "ui/HADiscreteSlider.h"
#include "ui/SMSegment.h"
#include "ui/SMSegmentView.h"

#include <QLabel>
#include <QPalette>
#include <QVariantAnimation>

namespace {

constexpr int fontsMenuRowHeight = 55;
constexpr int fontsMenuNightAnimationMilliseconds = 600;

// The colour is baked into the picture, so a segment needs two of them, one for each state. A name
// without an image gives an empty pixmap and the control simply shows no picture.
QPixmap fontsMenuIcon(const QString &name, const QColor &color)
{
    const QImage image = BookReaderMenu::tinted(BookReaderMenu::namedImage(name), color);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

}

// The panel is built here, not on show: viewDidLoad() takes the width the base class has given the
// menu by now.
BookReaderFontsMenu::BookReaderFontsMenu(BookReader *bookReader, BookReaderConfig *readerConfig, QWidget *parent)
    : BookReaderMenu(bookReader, readerConfig, parent)
{
    setObjectName(QStringLiteral("bookReaderFontsMenu"));
    viewDidLoad();
}

// The raise() puts the menu above its sibling widgets; a child made after its parent is visible
// also stays hidden until show() is called.
BookReaderFontsMenu *BookReaderFontsMenu::present(QWidget *over, BookReader *bookReader, BookReaderConfig *readerConfig)
{
    auto *menu = new BookReaderFontsMenu(bookReader, readerConfig, over);
    menu->show();
    menu->raise();
    return menu;
}

// Selection shows only in the colour of the text and icon, since both backgrounds are transparent.
// Without separators the line is transparent and also 0 wide, so it takes no room between the
// segments.
SMSegmentView *BookReaderFontsMenu::makeSegmentView(const QRectF &frame, bool withSeparators, bool withTitleFont)
{
    QVariantMap appearance{
        {QStringLiteral("OnSelectionBackgroundColour"), QColor(Qt::transparent)},
        {QStringLiteral("OffSelectionBackgroundColour"), QColor(Qt::transparent)},
        {QStringLiteral("OnSelectionTextColour"), selectedColor()},
        {QStringLiteral("OffSelectionTextColour"), normalColor()},
        {QStringLiteral("VerticalMargin"), 17},
    };
    if (withTitleFont)
        appearance.insert(QStringLiteral("TitleFont"), menuFont());
    const QColor separator = withSeparators ? readerConfig()->nightModeSeparatorColor : QColor(Qt::transparent);
    auto *view = new SMSegmentView(frame, separator, withSeparators ? 1 : 0, appearance, menuView());
    // Delegate before the segments: the initial selection reaches the menu as a tap would.
    view->setDelegate(this);
    return view;
}

void BookReaderFontsMenu::viewDidLoad()
{
    // Without a configuration or a reader the menu stays empty and its control pointers stay null,
    // which tagOf() and the two handlers allow for.
    BookReaderConfig *config = readerConfig();
    BookReader *reader = bookReader();
    if (!config || !reader)
        return;
    const qreal W = width();
    // The height must match the rows laid out below. With the layout row it is 222, or 222 - 55 =
    // 167 when the font row is left out; without the layout row it is 170 or 115.
    qreal panelHeight = config->canChangeScrollDirection ? panelHeightWithLayout : panelHeightWithoutLayout;
    if (!config->canChangeFontStyle)
        panelHeight -= fontControlHeight;
    const bool night = reader->nightMode();
    makeMenuView(panelHeight, night ? config->nightModeMenuBackground : QColor(Qt::white));
    const QColor normal = normalColor();
    const QColor selected = selectedColor();

    // Day and night.
    m_dayNight = makeSegmentView(QRectF(0, 0, W, fontsMenuRowHeight), true, true);
    m_dayNight->setObjectName(QStringLiteral("dayNightControl"));
    m_dayNight->addSegment(config->localizedFontMenuDay, fontsMenuIcon(QStringLiteral("icon-sun"), selected),
                           fontsMenuIcon(QStringLiteral("icon-sun"), normal));
    m_dayNight->addSegment(config->localizedFontMenuNight, fontsMenuIcon(QStringLiteral("icon-moon"), selected),
                           fontsMenuIcon(QStringLiteral("icon-moon"), normal));
    // Index 0 is day and 1 is night; segmentViewDidSelect() relies on this order of the segments.
    m_dayNight->selectSegment(m_dayNight->segments().at(night ? 1 : 0));
    QWidget *separator1 = makeSeparator(QRectF(0, fontsMenuRowHeight, W, 1), menuView());

    // Font family (no height where the configuration keeps it fixed).
    const qreal fontsTop = separator1->geometry().bottom() + 1;
    // QRect's bottom() is the last pixel inside, hence the + 1 above: a separator at 55 with
    // height 1 puts this row at 56. With height 0 the row ends where it starts and the text size
    // moves up by 55.
    m_fonts = makeSegmentView(QRectF(15, fontsTop, W - 30, config->canChangeFontStyle ? fontsMenuRowHeight : 0), false, false);
    m_fonts->setObjectName(QStringLiteral("fontControl"));
    // Segments are added in the order of the raw font values, so a segment's index is the raw
    // value that selects the font.
    for (int raw = 0; raw <= 3; ++raw)
        m_fonts->addSegment(BookReaderFonts::menuTitle(BookReaderFont(raw)));
    if (!config->canChangeFontStyle)
        m_fonts->hide();
    // Done for the hidden row too. The current font's raw value must be one of the four indexes,
    // as at() does not accept others.
    m_fonts->selectSegment(m_fonts->segments().at(int(reader->currentFont())));
    QWidget *separator2 = makeSeparator(QRectF(0, m_fonts->frame().bottom(), W, 1), menuView());
    const qreal sizeTop = separator2->geometry().top();

    // Text size: the initial value is set before the slider reports changes.
    m_slider = new HADiscreteSlider(QRectF(60, sizeTop + 2, W - 120, fontsMenuRowHeight), menuView());
    m_slider->setObjectName(QStringLiteral("fontSizeSlider"));
    m_slider->setTickStyle(ComponentStyle::rounded);
    m_slider->setTickCount(5);
    m_slider->setTickSize(QSizeF(8, 8));
    m_slider->setThumbStyle(ComponentStyle::rounded);
    m_slider->setThumbSize(QSizeF(28, 28));
    m_slider->setThumbShadowOffset(QSizeF(0, 2));
    m_slider->setThumbShadowRadius(3);
    m_slider->setThumbColor(selected);
    m_slider->setBackgroundColor(Qt::transparent);
    m_slider->setTintColor(config->nightModeSeparatorColor);
    m_slider->setMinimumValue(0);
    m_slider->setValue(float(reader->currentFontSize()));
    connect(m_slider, &HADiscreteSlider::valueChanged, this, &BookReaderFontsMenu::sliderValueChanged);

    auto *small = new QLabel(menuView());
    small->setObjectName(QStringLiteral("fontSmallIcon"));
    small->setGeometry(20, int(sizeTop + 14), 30, 30);
    small->setAlignment(Qt::AlignCenter);
    small->setPixmap(fontsMenuIcon(QStringLiteral("icon-font-small"), normal));
    auto *big = new QLabel(menuView());
    big->setObjectName(QStringLiteral("fontBigIcon"));
    big->setGeometry(int(W - 50), int(sizeTop + 14), 30, 30);
    big->setAlignment(Qt::AlignCenter);
    big->setPixmap(fontsMenuIcon(QStringLiteral("icon-font-big"), normal));

    // From here on only the layout row is left; when it is not allowed, m_layout stays null.
    if (!config->canChangeScrollDirection)
        return;

    // Layout.
    QWidget *separator3 = makeSeparator(QRectF(0, sizeTop + 56, W, 1), menuView());
    // With the font row shown, sizeTop is 111, so this row starts at 111 + 56 = 167 and ends at
    // 222, the full panel height.
    m_layout = makeSegmentView(QRectF(0, separator3->geometry().top(), W, fontsMenuRowHeight), true, true);
    m_layout->setObjectName(QStringLiteral("layoutControl"));
    m_layout->addSegment(config->localizedLayoutVertical, fontsMenuIcon(QStringLiteral("icon-menu-vertical"), selected),
                         fontsMenuIcon(QStringLiteral("icon-menu-vertical"), normal));
    m_layout->addSegment(config->localizedLayoutHorizontal, fontsMenuIcon(QStringLiteral("icon-menu-horizontal"), selected),
                         fontsMenuIcon(QStringLiteral("icon-menu-horizontal"), normal));
    // An unknown stored value leaves this empty, which equals no direction and so ends up as
    // vertical.
    std::optional<BookReaderScrollDirection> direction = BookReaderScrollDirections::fromRawValue(reader->currentScrollDirection());
    // The default stands for the configuration's direction, and for vertical if that is the
    // default as well. A stored default with a configured horizontalWithVerticalContent therefore
    // selects segment 1.
    if (direction == BookReaderScrollDirection::defaultVertical) {
        direction = config->scrollDirection;
        if (direction == BookReaderScrollDirection::defaultVertical)
            direction = BookReaderScrollDirection::vertical;
    }
    const bool horizontal = direction == BookReaderScrollDirection::horizontal
        || direction == BookReaderScrollDirection::horizontalWithVerticalContent;
    m_layout->selectSegment(m_layout->segments().at(horizontal ? 1 : 0));
}

// The check for null comes first because a control not built yet is null too, and a null view
// would match it. An unknown view gives 0, which the switch ignores.
int BookReaderFontsMenu::tagOf(const SMSegmentView *view) const
{
    if (view && view == m_dayNight)
        return dayNightTag;
    if (view && view == m_fonts)
        return fontTag;
    if (view && view == m_layout)
        return layoutTag;
    return 0;
}

// Called for taps and for the first selections of viewDidLoad(), so it must cope with being given
// the value already set.
void BookReaderFontsMenu::segmentViewDidSelect(SMSegmentView *segmentView, int index)
{
    BookReader *reader = bookReader();
    BookReaderCenterHost *center = readerCenter();
    if (!reader || !center || !center->currentPage())
        return;
    switch (tagOf(segmentView)) {
    case dayNightTag: {
        reader->setNightMode(index == 1);
        BookReaderConfig *config = readerConfig();
        QWidget *panel = menuView();
        if (!config || !panel)
            return;
        // The colour follows the mode the reader reports after the change, not the index.
        const QColor to = reader->nightMode() ? config->nightModeBackground : config->daysModeNavBackground;
        if (m_backgroundAnimation)
            m_backgroundAnimation->stop();
        else
            m_backgroundAnimation = new QVariantAnimation(this);
        // The animation object is reused, so the old connection has to go first; otherwise each
        // switch would add one more handler painting the panel.
        m_backgroundAnimation->disconnect(this);
        m_backgroundAnimation->setDuration(fontsMenuNightAnimationMilliseconds);
        // Starting from the colour now on the panel lets a quick second switch carry on from where
        // the stopped fade was, without a jump.
        m_backgroundAnimation->setStartValue(panel->palette().color(QPalette::Window));
        m_backgroundAnimation->setEndValue(to);
        connect(m_backgroundAnimation, &QVariantAnimation::valueChanged, this, [panel](const QVariant &value) {
            QPalette palette = panel->palette();
            palette.setColor(QPalette::Window, value.value<QColor>());
            panel->setPalette(palette);
        });
        m_backgroundAnimation->start();
        break;
    }
    case fontTag:
        if (const std::optional<BookReaderFont> font = BookReaderFonts::fontFromRawValue(index))
            reader->setCurrentFont(*font);
        break;
    case layoutTag:
        // The index is used directly as the raw direction, 0 or 1. Selecting the direction already
        // in force sets nothing.
        if (index != reader->currentScrollDirection())
            reader->setCurrentScrollDirection(index);
        break;
    default:
        break;
    }
}

void BookReaderFontsMenu::sliderValueChanged()
{
    BookReader *reader = bookReader();
    BookReaderCenterHost *center = readerCenter();
    if (!reader || !center || !center->currentPage() || !m_slider)
        return;
    // The cast drops the fraction, so a slider at 2.7 gives size 2. A number that is no known size
    // leaves the setting alone.
    if (const std::optional<BookReaderFontSize> size = BookReaderFonts::sizeFromRawValue(qint64(m_slider->value())))
        reader->setCurrentFontSize(*size);
}
