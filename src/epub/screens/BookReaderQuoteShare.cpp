/*
 * Makes a square picture of a quotation, with the book's title, author and a logo over a chosen
 * background, and opens a share sheet with it. The controls are built at the first show, not in
 * the constructor. The backgrounds are in dataSource; the strip puts a photo item in front of
 * them, so strip item k stands for dataSource[k - 1], and selectedIndex counts the strip's way. A
 * choice runs through selectBackground into the card's apply, which fades from the old look to the
 * new one. A picture from a file or the camera is cut square, put first in dataSource and chosen.
 */
#include "epub/screens/BookReaderQuoteShare.h"

#include "core/OVLocalized.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderSharingProvider.h"
#include "epub/screens/BRScreenExtensions.h"
#include "epub/screens/BookReaderShareSheet.h"
#include "epub/util/BRColorHex.h"
#include "platform/foundation/OVSeams.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVTemplateImage.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// One camera for all share screens, constructed at the first call, so setCamera can run before a
// screen exists.
BookReaderQuoteShare::Camera &quoteCamera()
{
    static BookReaderQuoteShare::Camera camera;
    return camera;
}

// The card's vertical rules: 40 above the quote, 20 to the title, the author right under it,
// 25 to the logo and 18 below it; 15 at both sides.
constexpr int quoteTop = 40;
constexpr int quoteToTitle = 20;
constexpr int authorToLogo = 25;
constexpr int logoBottom = 18;
constexpr int quoteSides = 15;

QFont quoteFont(const QString &family, int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    QFont font(family);
    // Sizes are set in pixels because quoteFittingSize reads pixelSize(), which is -1 for a font
    // sized in points.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

// The largest size from the full one down to its share that lets the text fit the box (word
// wrapped when it may take several lines).
int quoteFittingSize(const QFont &font, const QString &text, const QSize &box, double minimumShare, bool wrap)
{
    const int full = font.pixelSize();
    // Rounded up and at least 1: a quote of 26 with a share of 0.3 goes down to 8 (7.8), an author
    // line of 15 with 0.5 also to 8 (7.5).
    const int smallest = qMax(1, int(std::ceil(full * minimumShare)));
    for (int size = full; size > smallest; --size) {
        QFont sized = font;
        sized.setPixelSize(size);
        const QFontMetrics metrics(sized);
        // The wrapping rectangle is practically endless in height, so the result tells how high
        // the text really gets. The width is compared as well, because a single word longer than
        // the line cannot be wrapped and needs a smaller size.
        const QRect needed = wrap ? metrics.boundingRect(QRect(0, 0, qMax(1, box.width()), 1 << 20), Qt::TextWordWrap | Qt::AlignHCenter, text)
                                  : QRect(0, 0, metrics.horizontalAdvance(text), metrics.height());
        if (needed.width() <= box.width() && needed.height() <= box.height())
            return size;
    }
    // Returned without measuring: a very long text may still be larger than the box at this size.
    return smallest;
}

QColor quoteHex(const char *hex)
{
    return BRColorHex::colorFromHexString(QString::fromLatin1(hex));
}

}

BookReaderQuoteCard::BookReaderQuoteCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quoteCard"));
    m_quote = new QLabel(this);
    m_quote->setObjectName(QStringLiteral("quoteLabel"));
    m_quote->setTextFormat(Qt::PlainText);
    m_quote->setAlignment(Qt::AlignCenter);
    m_quote->setWordWrap(true);
    m_quote->setFont(quoteFont(QStringLiteral("Roboto Slab"), 26));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(quoteFont(QStringLiteral("Lato"), 15, QFont::Bold));
    m_author = new QLabel(this);
    m_author->setObjectName(QStringLiteral("authorLabel"));
    // Rich text, because the author line mixes italic and upright. Its text() therefore holds
    // markup, and layOut measures the "plainText" property instead.
    m_author->setTextFormat(Qt::RichText);
    m_author->setAlignment(Qt::AlignCenter);
    m_author->setFont(quoteFont(QStringLiteral("Lato"), 15));
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("logoImageView"));
    m_logo->setAlignment(Qt::AlignCenter);
    m_dissolve = new QVariantAnimation(this);
    m_dissolve->setDuration(transitionMs);
    // The animated value is the opacity of the old look, not of the new one, hence from 1 down to
    // 0.
    m_dissolve->setStartValue(1.0);
    m_dissolve->setEndValue(0.0);
    connect(m_dissolve, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_beforeOpacity = value.toReal();
        update();
    });
    connect(m_dissolve, &QVariantAnimation::finished, this, [this] {
        // The old picture has to go at the end: apply takes a picture in m_before as the sign that
        // a fade is to be started.
        m_before = QPixmap();
        m_beforeOpacity = 0;
        update();
    });
}

QString BookReaderQuoteCard::bottomConstraint() const
{
    // The 25 and 18 are written out here and have to change together with authorToLogo and
    // logoBottom, which layOut uses.
    return QStringLiteral("V:[authorLabel]-25-[logoImageView(%1)]-18-|").arg(m_logoHeight);
}

void BookReaderQuoteCard::setLogo(const QImage &logo)
{
    m_logoImage = logo;
    // The height is in layout units: a logo 60 pixels high with a device pixel ratio of 2 takes
    // 30. No logo gives 0, but the gaps around it stay.
    m_logoHeight = logo.isNull() ? 0 : int(std::lround(logo.height() / logo.devicePixelRatio()));
    // The untinted picture stays in m_logoImage, so that apply can tint it afresh for another text
    // colour.
    m_logo->setPixmap(logo.isNull() ? QPixmap() : QPixmap::fromImage(OVTemplateImage::tinted(logo, m_textColor)));
    layOut();
}

bool BookReaderQuoteCard::isDissolving() const
{
    return m_dissolve->state() == QAbstractAnimation::Running;
}

void BookReaderQuoteCard::finishDissolve()
{
    if (isDissolving())
        m_dissolve->setCurrentTime(m_dissolve->duration());
}

void BookReaderQuoteCard::apply(const QuoteImage &background, bool animated)
{
    if (animated && isVisible() && !size().isEmpty()) {
        // The card as it was fades out over the new one.
        m_dissolve->stop();
        // Grabbed before the background changes below. If a fade was still under way it has just
        // been stopped, and the picture holds the mixture then on screen, so the next fade goes on
        // from there without a jump.
        m_before = grab();
        m_beforeOpacity = 1;
    }
    m_background = background;
    // A background without a valid text colour gets white text; the three labels and the logo
    // share this one colour.
    m_textColor = background.textColor.isValid() ? background.textColor : QColor(Qt::white);
    const QString colour = QStringLiteral("color: %1; background: transparent;").arg(m_textColor.name(QColor::HexArgb));
    for (QLabel *label : {m_quote, m_title, m_author})
        label->setStyleSheet(colour);
    if (!m_logoImage.isNull())
        m_logo->setPixmap(QPixmap::fromImage(OVTemplateImage::tinted(m_logoImage, m_textColor)));
    if (!m_before.isNull())
        m_dissolve->start();
    update();
}

void BookReaderQuoteCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The plain colour goes first because the picture above it may be translucent: with an alpha
    // of 0.6 over black, a photo comes out darkened.
    painter.fillRect(rect(), m_background.backgroundColor.isValid() ? m_background.backgroundColor : QColor(Qt::white));
    if (!m_background.image.isNull()) {
        painter.setOpacity(m_background.alpha.value_or(1.0));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_background.image);
        painter.setOpacity(1);
    }
    if (!m_before.isNull() && m_beforeOpacity > 0) {
        // The old look is painted here, over the new background but under the labels, which are
        // child widgets and paint after their parent.
        painter.setOpacity(m_beforeOpacity);
        painter.drawPixmap(rect(), m_before);
    }
}

void BookReaderQuoteCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void BookReaderQuoteCard::layOut()
{
    const int inner = qMax(1, width() - 2 * quoteSides);
    // From the bottom up: the logo, the author, the title; the quote takes what is left.
    const int logoTop = height() - logoBottom - m_logoHeight;
    m_logo->setGeometry(quoteSides, logoTop, inner, m_logoHeight);
    QFont author = m_author->font();
    // The search starts from the full size again, not from the label's present size, so a text
    // shrunk earlier can grow back. The huge box height means that only the width decides.
    author.setPixelSize(quoteFittingSize(quoteFont(QStringLiteral("Lato"), 15), m_author->property("plainText").toString(),
                                         QSize(inner, 1 << 20), 0.5, false));
    m_author->setFont(author);
    const int authorHeight = QFontMetrics(author).height();
    const int authorTop = logoTop - authorToLogo - authorHeight;
    m_author->setGeometry(quoteSides, authorTop, inner, authorHeight);
    QFont title = m_title->font();
    title.setPixelSize(quoteFittingSize(quoteFont(QStringLiteral("Lato"), 15, QFont::Bold), m_title->text(), QSize(inner, 1 << 20), 0.8, false));
    m_title->setFont(title);
    const int titleHeight = QFontMetrics(title).height();
    const int titleTop = authorTop - titleHeight;
    m_title->setGeometry(quoteSides, titleTop, inner, titleHeight);
    // At least 1 high, so that a low card with a tall logo does not give the quote a negative box;
    // the text then falls to its smallest size.
    const QSize quoteBox(inner, qMax(1, titleTop - quoteToTitle - quoteTop));
    QFont quote = m_quote->font();
    quote.setPixelSize(quoteFittingSize(quoteFont(QStringLiteral("Roboto Slab"), 26), m_quote->text(), quoteBox, 0.3, true));
    m_quote->setFont(quote);
    m_quote->setGeometry(QRect(QPoint(quoteSides, quoteTop), quoteBox));
}

BookReaderQuoteStripItem::BookReaderQuoteStripItem(int item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("quoteStripItem%1").arg(item));
    setFixedSize(BookReaderQuoteShare::stripItemSide, BookReaderQuoteShare::stripItemSide);
    setCursor(Qt::PointingHandCursor);
}

void BookReaderQuoteStripItem::configure(const QuoteImage *background, bool selected, const QColor &tint)
{
    // The background is copied into the item, so the pointer has to be valid during this call only
    // and dataSource may change afterwards. Null marks the photo item.
    m_background = background ? std::optional<QuoteImage>(*background) : std::nullopt;
    if (!background) {
        m_borderWidth = 1;
        m_borderColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.7f);
    } else if (selected) {
        m_borderWidth = 3;
        m_borderColor = tint;
    } else {
        m_borderWidth = 1;
        m_borderColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f);
    }
    update();
}

void BookReaderQuoteStripItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect box = rect();
    if (!m_background) {
        // The photo item: the camera over a dashed frame, both in a half grey.
        const QImage camera = BookReaderConfig::bundleImage(QStringLiteral("icon-camera"));
        if (!camera.isNull()) {
            const QImage tinted = OVTemplateImage::tinted(camera, m_borderColor);
            // The camera fits into half the item in both directions and keeps its shape: in an
            // item of 60 it is at most 30 by 30.
            const QSize side = tinted.size().scaled(box.size() / 2, Qt::KeepAspectRatio);
            painter.drawImage(QRect(box.center() - QPoint(side.width() / 2, side.height() / 2), side), tinted);
        }
        QPen pen(m_borderColor, m_borderWidth, Qt::DashLine);
        painter.setPen(pen);
        // An outline drawn with a one pixel pen reaches one pixel past the rectangle's width and
        // height, so both are made smaller by 1 to keep it inside the item.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        return;
    }
    painter.fillRect(box, m_background->backgroundColor);
    if (!m_background->image.isNull()) {
        painter.setOpacity(m_background->alpha.value_or(1.0));
        const QSize fitted = m_background->image.size().scaled(box.size(), Qt::KeepAspectRatio);
        // A one-point colour fills the item; a picture keeps its shape.
        const QRect target = m_background->image.size() == QSize(1, 1) ? box : QRect(box.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(target, m_background->image);
        painter.setOpacity(1);
    }
    QPen pen(m_borderColor, m_borderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const int inset = m_borderWidth / 2;
    // The frame is moved in by half its width so that it is not cut off. For a width of 3 in an
    // item of 60 the rectangle starts at 1 and is 57 wide: its lines run at 1 and 58 and cover
    // pixels 0 to 2 and 57 to 59.
    painter.drawRect(box.adjusted(inset, inset, -inset - 1 + (m_borderWidth % 2 ? 0 : 1), -inset - 1 + (m_borderWidth % 2 ? 0 : 1)));
}

void BookReaderQuoteStripItem::mouseReleaseEvent(QMouseEvent *event)
{
    // The button must be released over the item; pressing and then dragging away selects nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked(m_item);
    QWidget::mouseReleaseEvent(event);
}

void BookReaderQuoteShare::setCamera(Camera camera)
{
    quoteCamera() = std::move(camera);
}

// The Transfer Area's camera, from the app's root.
OV_SEAM(BookReaderQuoteShare::setCamera, quoteCamera().isAvailable && quoteCamera().capture, BookReaderQuoteShare::setCamera({}));

// Only the cleaned text and the references are kept here. The card, the strip and the share action
// stay null until the first show, which is why several methods check for them.
BookReaderQuoteShare::BookReaderQuoteShare(const QString &text, BookReaderConfig *readerConfig, BookReader *bookReader, BRBookRef book,
                                           QWidget *parent)
    : QWidget(parent)
    , quoteText(cleanedQuoteText(text))
    , m_bookReader(bookReader)
    , m_readerConfig(readerConfig)
    , m_book(std::move(book))
{
    setObjectName(QStringLiteral("bookReaderQuoteShare"));
    setWindowTitle(readerConfig ? readerConfig->localizedShareImageQuote : OVLocalizedString("Share as Image"));
}

BookReaderQuoteShare::~BookReaderQuoteShare()
{
    // The menu deletes itself when it closes, and the QPointer is null then; deleting null does
    // nothing.
    delete m_photoMenu.data();
}

QString BookReaderQuoteShare::cleanedQuoteText(const QString &text)
{
    // The passage is the page's plain text: each line break stands between two words, and
    // what looks like markup ("<Build-Depends>") is the book's own words.
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\n|\r"));
    QString cleaned = text;
    cleaned.replace(lineBreaks, QStringLiteral(" "));
    return cleaned;
}

QuoteImage BookReaderQuoteShare::quoteImage(const QColor &color, double alpha, const QColor &textColor, const QColor &backgroundColor)
{
    return QuoteImage{BRScreenExtensions::imageWithColor(color), alpha, textColor, backgroundColor};
}

QuoteImage BookReaderQuoteShare::quoteImage(const QColor &from, const QColor &to, const QPointF &start, const QPointF &end, double alpha,
                                            const QColor &textColor, const QColor &backgroundColor)
{
    QImage image(cardWidth, cardWidth, QImage::Format_ARGB32_Premultiplied);
    // Start and end are given in a unit square and scaled to the card: (0, 1) to (1, 0) runs from
    // the bottom left corner to the top right one.
    QLinearGradient gradient(start * cardWidth, end * cardWidth);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    QPainter painter(&image);
    painter.fillRect(image.rect(), gradient);
    // Painting is ended before the image is copied into the result, so the copy is not taken from
    // an image with an active painter.
    painter.end();
    return QuoteImage{image, alpha, textColor, backgroundColor};
}

QImage BookReaderQuoteShare::editedPhoto(const QImage &photo, int side)
{
    if (photo.isNull())
        return {};
    const int square = qMin(photo.width(), photo.height());
    // The middle square is cut out: a photo of 400 by 300 loses 50 on the left and on the right.
    // As the cut is square already, the scaling that follows does not distort it.
    const QImage cut = photo.copy((photo.width() - square) / 2, (photo.height() - square) / 2, square, square);
    return cut.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool BookReaderQuoteShare::nightMode() const
{
    return m_bookReader && m_bookReader->nightMode();
}

void BookReaderQuoteShare::showEvent(QShowEvent *event)
{
    // Built once; when the screen is hidden and shown again, the chosen background and added
    // photos stay. At this time the screen can already stand in a navigation controller, which
    // configureNavBar looks for.
    if (!m_loaded)
        viewDidLoad();
    QWidget::showEvent(event);
}

void BookReaderQuoteShare::viewDidLoad()
{
    m_loaded = true;
    BookReaderConfig fallback{QString()};
    const BookReaderConfig &config = m_readerConfig ? *m_readerConfig : fallback;
    m_closeButton = BRScreenExtensions::setCloseButton(this, config);
    configureNavBar();
    m_shareButton = new QAction(config.localizedShare, this);
    m_shareButton->setObjectName(QStringLiteral("shareQuoteButton"));
    connect(m_shareButton, &QAction::triggered, this, [this] { shareQuote(); });
    OVNavigationItem::navigationItemOf(this)->setRightBarButtonItems({m_shareButton});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);
    m_card = new BookReaderQuoteCard(this);
    m_card->setFixedSize(cardWidth, cardWidth);
    m_card->quoteLabel()->setText(quoteText);
    // The first title and the first creator are used; a missing book or an empty list gives an
    // empty text.
    const QString title = m_book && !m_book->metadata.titles.isEmpty() ? m_book->metadata.titles.first() : QString();
    const QString author = m_book && !m_book->metadata.creators.isEmpty() ? m_book->metadata.creators.first().name : QString();
    m_card->titleLabel()->setText(title);
    m_card->authorLabel()->setProperty("plainText", config.localizedShareBy + QLatin1Char(' ') + author);
    // The label reads markup, so the wording and the name are escaped: an author such as "A & B
    // <C>" appears as written. The property above carries the same words without tags for
    // measuring.
    m_card->authorLabel()->setText(QStringLiteral("<i>") + (config.localizedShareBy + QLatin1Char(' ')).toHtmlEscaped() + QStringLiteral("</i>")
                                   + author.toHtmlEscaped());
    // setLogo also lays the card out. It comes after the three texts because setting a text on a
    // label does not measure it.
    m_card->setLogo(config.quoteCustomLogoImage);
    layout->addWidget(m_card, 0, Qt::AlignHCenter);

    m_strip = new QScrollArea(this);
    m_strip->setObjectName(QStringLiteral("quoteBackgroundsStrip"));
    m_strip->setFixedHeight(stripHeight);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setWidgetResizable(true);
    // Created without a parent; setWidget below hands it over to the scroll area, which owns it
    // from then on.
    m_stripContent = new QWidget;
    m_stripContent->setObjectName(QStringLiteral("quoteBackgroundsContent"));
    m_stripLayout = new QHBoxLayout(m_stripContent);
    m_stripLayout->setContentsMargins(15, 0, 15, 0);
    m_stripLayout->setSpacing(15);
    m_strip->setWidget(m_stripContent);
    layout->addWidget(m_strip);
    layout->addStretch(1);

    const QColor background = nightMode() ? config.nightModeBackground : QColor(Qt::white);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    // A thin bar in a half grey, by day and at night, instead of the style's light one.
    m_strip->setStyleSheet(QStringLiteral("QScrollArea, QWidget#quoteBackgroundsContent { background: %1; }"
                                          "QScrollBar:horizontal { height: 6px; background: transparent; border: none; }"
                                          "QScrollBar::handle:horizontal { background: rgba(128, 128, 128, 150); border-radius: 3px; min-width: 24px; }"
                                          "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                                          "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
                               .arg(background.name()));

    // The configuration's own backgrounds come first, so one of them is preselected if there are
    // some; otherwise the first default is.
    dataSource = config.quoteCustomBackgrounds;
    if (config.quotePreserveDefaultBackgrounds)
        addDefaultBackgrounds();
    reloadStrip();
    // With no background at all the card keeps its plain colour and nothing is chosen.
    if (!dataSource.isEmpty())
        selectBackground(0);
    else
        m_card->apply(QuoteImage{QImage(), 1.0, Qt::white, config.menuSeparatorColor}, false);
}

void BookReaderQuoteShare::configureNavBar()
{
    const bool night = nightMode();
    const QColor bar = m_readerConfig ? (night ? m_readerConfig->nightModeNavBackground : m_readerConfig->daysModeNavBackground) : QColor(Qt::white);
    // Outside a navigation controller this part is skipped, while the colours below are still
    // handed on.
    if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this)) {
        navigation->setNavigationBarHidden(false);
        navigation->setTranslucent(false);
    }
    BRScreenExtensions::applyBarColors(this, m_readerConfig ? m_readerConfig->tintColor() : QColor(), bar, night);
    BRScreenExtensions::applyTitleTextAttributes(this, night);
}

void BookReaderQuoteShare::addDefaultBackgrounds()
{
    const QColor white = Qt::white;
    for (const char *hex : {"#FA7B67", "#78CAB6", "#71B630", "#4D5B49"})
        dataSource << quoteImage(quoteHex(hex), 1, white, white);
    dataSource << quoteImage(quoteHex("#959D92"), 1, quoteHex("#4D5B49"), white);
    dataSource << quoteImage(quoteHex("#2989C9"), quoteHex("#21B8C2"), QPointF(0, 1), QPointF(1, 0), 1, white, white);
    dataSource << quoteImage(quoteHex("#FAD961"), quoteHex("#F76B1C"), QPointF(0.5, 0), QPointF(0.5, 1), 1, white, white);
    dataSource << quoteImage(quoteHex("#B4EC51"), quoteHex("#429321"), QPointF(0.5, 0), QPointF(0.5, 1), 1, white, white);
}

void BookReaderQuoteShare::reloadStrip()
{
    if (!m_stripLayout)
        return;
    // One more than the backgrounds, for the photo item: eight backgrounds need nine items.
    const int wanted = int(dataSource.size()) + 1;
    while (m_items.size() < wanted) {
        // An item gets its place in m_items as its number for good. That holds because items are
        // added and removed at the end only; a background put in front does not move widgets, it
        // just gives them new content below.
        auto *item = new BookReaderQuoteStripItem(int(m_items.size()), m_stripContent);
        connect(item, &BookReaderQuoteStripItem::clicked, this, &BookReaderQuoteShare::didSelectItem);
        m_stripLayout->addWidget(item, 0, Qt::AlignVCenter);
        m_items << item;
    }
    while (m_items.size() > wanted)
        delete m_items.takeLast();
    const QColor background = nightMode() && m_readerConfig ? m_readerConfig->nightModeBackground : QColor(Qt::white);
    const QColor tint = BRScreenExtensions::readableBarTint(m_readerConfig ? m_readerConfig->tintColor() : QColor(), background, nightMode());
    for (BookReaderQuoteStripItem *item : std::as_const(m_items)) {
        const int k = item->item();
        item->configure(k == 0 ? nullptr : &dataSource.at(k - 1), k == selectedIndex, tint);
    }
}

void BookReaderQuoteShare::selectBackground(int index)
{
    // An index outside dataSource changes nothing, and neither does a call before the first show,
    // when there is no card yet.
    if (index < 0 || index >= dataSource.size() || !m_card)
        return;
    m_card->apply(dataSource.at(index), true);
    // Set before reloadStrip, which draws the thick frame around the item with this number. For
    // dataSource index 2 that is item 3.
    selectedIndex = index + 1;
    reloadStrip();
}

void BookReaderQuoteShare::didSelectItem(int item)
{
    if (item >= 1) {
        selectBackground(item - 1);
        return;
    }
    BookReaderConfig fallback{QString()};
    const BookReaderConfig &config = m_readerConfig ? *m_readerConfig : fallback;
    // A menu left from an earlier tap goes first, so that there is one at a time.
    delete m_photoMenu.data();
    m_photoMenu = new QMenu(this);
    m_photoMenu->setObjectName(QStringLiteral("quotePhotoMenu"));
    m_photoMenu->setAttribute(Qt::WA_DeleteOnClose);
    // Take Photo only where a camera is there to take it.
    const Camera &camera = quoteCamera();
    // Both functions are checked for being set before isAvailable is called. The camera is asked
    // at each opening, so the entry follows its state at that time.
    if (camera.isAvailable && camera.capture && camera.isAvailable()) {
        QAction *take = m_photoMenu->addAction(config.localizedTakePhoto);
        take->setObjectName(QStringLiteral("takePhotoItem"));
        connect(take, &QAction::triggered, this, [this] {
            // The photo may arrive after this screen has been closed; the weak pointer is null
            // then and the photo is dropped. A null photo adds nothing either.
            QPointer<BookReaderQuoteShare> self(this);
            quoteCamera().capture(this, [self](const QImage &photo) {
                if (self && !photo.isNull())
                    self->addPhoto(editedPhoto(photo, cardWidth));
            });
        });
    }
    QAction *existing = m_photoMenu->addAction(config.localizedChooseExisting);
    existing->setObjectName(QStringLiteral("chooseExistingItem"));
    connect(existing, &QAction::triggered, this, &BookReaderQuoteShare::chooseExisting);
    m_photoMenu->addSeparator();
    m_photoMenu->addAction(config.localizedCancel)->setObjectName(QStringLiteral("photoCancelItem"));
    QWidget *anchor = m_items.isEmpty() ? static_cast<QWidget *>(this) : m_items.first();
    // popup returns at once; the choice arrives later through the connected actions. The menu
    // opens at the lower left corner of the photo item.
    m_photoMenu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void BookReaderQuoteShare::chooseExisting()
{
    auto *dialog = new QFileDialog(window(), m_readerConfig ? m_readerConfig->localizedChooseExisting : OVLocalizedString("Choose existing"));
    dialog->setObjectName(QStringLiteral("quotePhotoDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(OVLocalizedString("Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"));
    // The dialog belongs to the window, not to this screen, so it can outlive the screen while it
    // is open.
    QPointer<BookReaderQuoteShare> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString &path) {
        if (self)
            self->addPhotoFromFile(path);
    });
    dialog->open();
}

bool BookReaderQuoteShare::addPhotoFromFile(const QString &path)
{
    // Decoded under the reader's allocation limit: a picture claiming a huge size is refused
    // before its pixels are allocated.
    QImageReader reader(path);
    // Applies the orientation stored in the file before the square is cut, so that a photo taken
    // sideways is cut and shown upright.
    reader.setAutoTransform(true);
    const QImage photo = reader.read();
    // On failure the strip and the selection stay as they were; the reader's reason is shown in an
    // alert and passed on with the signal.
    if (photo.isNull()) {
        const QString message = OVLocalizedString("The picture could not be used: %1").arg(reader.errorString());
        auto *alert = new OVAlertController(OVLocalizedString("Error"), message);
        alert->setObjectName(QStringLiteral("bookReaderQuotePhotoAlert"));
        alert->setEscapeButton(alert->addButton(OVLocalizedString("OK"), QMessageBox::AcceptRole));
        alert->show(true);
        Q_EMIT photoRefused(message);
        return false;
    }
    addPhoto(editedPhoto(photo, cardWidth));
    return true;
}

void BookReaderQuoteShare::addPhoto(const QImage &edited)
{
    if (edited.isNull())
        return;
    // The photo is laid over black at 0.6, which darkens it under the white text.
    dataSource.prepend(QuoteImage{edited, 0.6, Qt::white, Qt::black});
    reloadStrip();
    // Putting the photo in front has moved the other backgrounds up by one, so the old
    // selectedIndex now points at a neighbour; choosing index 0 sets it to 1, the new photo.
    selectBackground(0);
}

QString BookReaderQuoteShare::shareSubject() const
{
    BookReaderConfig fallback{QString()};
    const BookReaderConfig &config = m_readerConfig ? *m_readerConfig : fallback;
    QString subject = config.localizedShareHighlightSubject;
    // The title is added in curly quotation marks; without a title the subject is the configured
    // wording alone.
    if (m_book && !m_book->metadata.titles.isEmpty())
        subject += QStringLiteral(" \u201C") + m_book->metadata.titles.first() + QStringLiteral("\u201D");
    return subject;
}

QString BookReaderQuoteShare::shareText() const
{
    BookReaderConfig fallback{QString()};
    const BookReaderConfig &config = m_readerConfig ? *m_readerConfig : fallback;
    const QString title = m_book && !m_book->metadata.titles.isEmpty() ? m_book->metadata.titles.first() : QString();
    const QString author = m_book && !m_book->metadata.creators.isEmpty() ? m_book->metadata.creators.first().name : QString();
    // The title stands on the first line, the configured wording with the author on the second,
    // and the web link, if one is configured, on a third.
    QString text = title + QStringLiteral(" \n") + config.localizedShareBy + QLatin1Char(' ') + author;
    if (config.localizedShareWebLink)
        text += QLatin1Char('\n') + config.localizedShareWebLink->toString(QUrl::FullyEncoded);
    return text;
}

QImage BookReaderQuoteShare::cardImage() const
{
    return BRScreenExtensions::snapshotImageOfHierarchy(m_card);
}

BookReaderShareSheet *BookReaderQuoteShare::shareQuote()
{
    // The card as it stands, not halfway through a change of background.
    if (m_card)
        m_card->finishDissolve();
    const BookReaderSharingProvider provider(shareSubject(), shareText());
    auto *sheet = new BookReaderShareSheet(provider, cardImage(), this);
    QWidget *anchor = OVNavigationController::navigationControllerOf(this)
        ? OVNavigationController::navigationControllerOf(this)->widgetForBarButtonItem(m_shareButton)
        : nullptr;
    // The sheet opens under the share button in the navigation bar. Without a controller or a
    // widget for the button it opens at the screen's top edge, 20 in from the right.
    sheet->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : mapToGlobal(QPoint(width() - 20, 0)));
    return sheet;
}
