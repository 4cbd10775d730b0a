/*
 * Lays out formatted text with QTextLayout, paints it, finds links in it and reports taps on them
 * to a delegate. Setters that affect the metrics drop the cached layout, and layout() rebuilds it
 * on demand for the current width; painting, hit testing and the drawn-line and font-scale getters
 * share that result. A link lives in two places: in m_links for hit testing, and as a format range
 * in the text for its looks. setText() renews both, while setAttributedText() changes the text
 * alone and leaves m_links as it is.
 */
#include "pdfreader/Views/PVAttributedLabel.h"

#include "pdf/Helper/PVLinkPatterns.h"
#include "platform/icu/OVRegularExpression.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {

// pixelSize() is -1 for a font set in points, so the result is in whichever unit the font uses.
double pvAttributedFontSize(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

// Rounds the scaled size down and then holds it to the minimum, in the font's own unit: 17 at a
// ratio of 0.8 is 13.6, so 13, or 15 with a minimum of 15. The further floor of 1 is there because
// Qt refuses a size of zero.
QFont pvAttributedScaledFont(QFont font, double ratio, double minimum)
{
    const double size = std::max(std::floor(pvAttributedFontSize(font) * ratio), minimum);
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(size)));
    else
        font.setPointSizeF(std::max(1.0, size));
    return font;
}

}

// Ranges are compared one by one in order, so the same look split into other ranges counts as
// different. That costs setAttributedText() a needless relayout at worst.
bool PVAttributedString::operator==(const PVAttributedString &other) const
{
    if (string != other.string || formats.size() != other.formats.size())
        return false;
    for (qsizetype i = 0; i < formats.size(); ++i)
        if (formats.at(i).start != other.formats.at(i).start || formats.at(i).length != other.formats.at(i).length
            || formats.at(i).format != other.formats.at(i).format)
            return false;
    return true;
}

// One finished layout with the width and font scale it was made for; layout() compares the width
// to tell whether it still fits. height and naturalWidth include the text insets.
struct PVAttributedLabel::Layout
{
    QTextLayout text;
    double width = 0;
    double fontScale = 1;
    int lineCount = 0;
    double height = 0;
    double naturalWidth = 0;
};

PVAttributedLabel::PVAttributedLabel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PVAttributedLabel"));
    m_linkAttributes.setForeground(QColor(Qt::blue));
    m_linkAttributes.setFontUnderline(true);
}

// Defaulted here, where Layout is complete, as destroying a std::unique_ptr to it requires.
PVAttributedLabel::~PVAttributedLabel() = default;

// Needed after any change that can alter line breaks or size: updateGeometry() makes parent
// layouts ask for the size hint again. Changes of colour alone get by with update().
void PVAttributedLabel::invalidateLayout()
{
    m_layout.reset();
    updateGeometry();
    update();
}

void PVAttributedLabel::setAttributedText(const PVAttributedString &text)
{
    if (text == m_attributedText)
        return;
    m_attributedText = text;
    invalidateLayout();
}

// The font and colour are fixed into the range as they stand now, so a later setFont() or
// setTextColor() does not alter text already set. Without a valid colour the range has no
// foreground and takes the painter's pen.
PVAttributedString PVAttributedLabel::withLabelAttributes(const QString &plain) const
{
    PVAttributedString attributed{plain, {}};
    QTextLayout::FormatRange whole;
    whole.start = 0;
    whole.length = int(plain.size());
    whole.format.setFont(font());
    if (m_textColor.isValid())
        whole.format.setForeground(m_textColor);
    attributed.formats.append(whole);
    return attributed;
}

void PVAttributedLabel::setText(const QString &text)
{
    setText(withLabelAttributes(text));
}

// The text must be in place before links are added, because addLink() appends its range to the
// current text. Links added by hand to the former text are dropped.
void PVAttributedLabel::setText(const PVAttributedString &text)
{
    setAttributedText(text);
    m_links.clear();
    for (const PVTextLink &link : detectedLinksInString(text.string))
        addLink(link);
}

QList<PVTextLink> PVAttributedLabel::detectedLinksInString(const QString &string) const
{
    QList<PVTextLink> found;
    if (string.isEmpty() || !(m_dataDetectorTypes & (DetectLinks | DetectPhoneNumbers)))
        return found;
    if (m_dataDetectorTypes & DetectLinks) {
        const OVRegularExpression web(PVWebLinkPattern(), OVRegularExpression::CaseInsensitive);
        // A match that yields no value counts as no links.
        for (const OVRegularExpression::Match &match : web.matches(string).value_or(QList<OVRegularExpression::Match>())) {
            PVTextLink link;
            link.resultType = PVTextLink::Link;
            link.location = match.at(0).start;
            link.length = match.at(0).length;
            // The URL is made from the canonical form, while location and length keep describing
            // the text as written, which is what hit testing and underlining need.
            link.url = QUrl(PVCanonicalWebLink(string.mid(link.location, link.length)));
            found.append(link);
        }
    }
    if (m_dataDetectorTypes & DetectPhoneNumbers) {
        const OVRegularExpression phone(PVPhoneNumberPattern());
        for (const OVRegularExpression::Match &match : phone.matches(string).value_or(QList<OVRegularExpression::Match>())) {
            PVTextLink link;
            link.resultType = PVTextLink::PhoneNumber;
            link.location = match.at(0).start;
            link.length = match.at(0).length;
            link.phoneNumber = string.mid(link.location, link.length);
            // A number inside a web address is part of the address.
            bool inside = false;
            // This works because web links were collected first. With an address at 10 of length
            // 20, a number starting at 15 is dropped and one starting at 30 is kept. Only the
            // start of the number is tested.
            for (const PVTextLink &other : std::as_const(found))
                inside = inside || (link.location >= other.location && link.location < other.location + other.length);
            if (!inside)
                found.append(link);
        }
    }
    // The two passes leave web links ahead of phone numbers; sorting restores the order of the
    // text.
    std::sort(found.begin(), found.end(), [](const PVTextLink &a, const PVTextLink &b) { return a.location < b.location; });
    return found;
}

// A link without length is recorded but gets no format range. The range is added to a copy,
// because setAttributedText() compares with the current text: changed in place, the two would be
// equal and the old layout would stay.
void PVAttributedLabel::addLink(const PVTextLink &link)
{
    m_links.append(link);
    if (link.length <= 0)
        return;
    PVAttributedString text = m_attributedText;
    QTextLayout::FormatRange range;
    range.start = int(link.location);
    range.length = int(link.length);
    range.format = m_linkAttributes;
    text.formats.append(range);
    setAttributedText(text);
}

void PVAttributedLabel::addLinkToURL(const QUrl &url, qsizetype location, qsizetype length)
{
    PVTextLink link;
    link.resultType = PVTextLink::Link;
    link.location = location;
    link.length = length;
    link.url = url;
    addLink(link);
}

void PVAttributedLabel::addLinkToPhoneNumber(const QString &number, qsizetype location, qsizetype length)
{
    PVTextLink link;
    link.resultType = PVTextLink::PhoneNumber;
    link.location = location;
    link.length = length;
    link.phoneNumber = number;
    addLink(link);
}

void PVAttributedLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void PVAttributedLabel::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

// 0 means no limit, and a negative count is taken as 0.
void PVAttributedLabel::setNumberOfLines(int lines)
{
    m_numberOfLines = std::max(0, lines);
    invalidateLayout();
}

void PVAttributedLabel::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSize = adjusts;
    invalidateLayout();
}

void PVAttributedLabel::setTextAlignment(Qt::Alignment alignment)
{
    m_textAlignment = alignment;
    invalidateLayout();
}

void PVAttributedLabel::setLeading(double leading)
{
    m_leading = leading;
    invalidateLayout();
}

void PVAttributedLabel::setFirstLineIndent(double indent)
{
    m_firstLineIndent = indent;
    invalidateLayout();
}

void PVAttributedLabel::setTextInsets(const QMarginsF &insets)
{
    m_textInsets = insets;
    invalidateLayout();
}

// Builds a separate layout and leaves the cached one alone, so measuring does not disturb what is
// drawn. It reads the line limit, alignment, insets, indent and leading from the label; width and
// scale come from the caller.
std::unique_ptr<PVAttributedLabel::Layout> PVAttributedLabel::makeLayout(double width, double fontScale) const
{
    auto made = std::make_unique<Layout>();
    made->width = width;
    made->fontScale = fontScale;
    // Paragraph breaks are line separators to the layout; the indices stay those of the text.
    QString string = m_attributedText.string;
    string.replace(QLatin1Char('\n'), QChar::LineSeparator);
    made->text.setText(string);
    QFont base = font();
    QList<QTextLayout::FormatRange> formats = m_attributedText.formats;
    if (fontScale != 1) {
        base = pvAttributedScaledFont(base, fontScale, m_minimumFontSize);
        // Ranges that name no size are skipped, since they inherit it from the scaled base font.
        // For the others just the properties set in the font are written back, so the rest still
        // comes from the base.
        for (QTextLayout::FormatRange &range : formats)
            if (range.format.hasProperty(QTextFormat::FontPointSize) || range.format.hasProperty(QTextFormat::FontPixelSize))
                range.format.setFont(pvAttributedScaledFont(range.format.font(), fontScale, m_minimumFontSize),
                                     QTextCharFormat::FontPropertiesSpecifiedOnly);
    }
    made->text.setFont(base);
    made->text.setFormats(formats);
    QTextOption option(m_textAlignment);
    option.setWrapMode(m_numberOfLines == 1 ? QTextOption::NoWrap : QTextOption::WordWrap);
    made->text.setTextOption(option);
    const double lineWidth = std::max(0.0, width - m_textInsets.left() - m_textInsets.right());
    double y = m_textInsets.top();
    made->text.beginLayout();
    for (;;) {
        // Text beyond the limit gets no line and so is not drawn. Without a limit the loop ends
        // when createLine() finds no more text.
        if (m_numberOfLines > 0 && made->lineCount >= m_numberOfLines)
            break;
        QTextLine line = made->text.createLine();
        if (!line.isValid())
            break;
        const double indent = made->lineCount == 0 ? m_firstLineIndent : 0;
        line.setLineWidth(std::max(0.0, lineWidth - indent));
        line.setPosition(QPointF(m_textInsets.left() + indent, y));
        y += line.height() + m_leading;
        made->naturalWidth = std::max(made->naturalWidth, line.naturalTextWidth() + indent);
        ++made->lineCount;
    }
    made->text.endLayout();
    // The loop adds leading after the last line too, so it is taken off here. With insets of 2,
    // two lines of 20 and leading 4, y ends at 2 + 24 + 24 = 50 and the height is 50 - 4 + 2 = 48.
    made->height = made->lineCount > 0 ? y - m_leading + m_textInsets.bottom() : 0;
    made->naturalWidth += m_textInsets.left() + m_textInsets.right();
    ++m_layoutsMade;
    return made;
}

// Compares the width of the text on a single line with the label's width times its line limit. One
// line that needs 250 in a label 200 wide gives 200 / 250 = 0.8; text that fits gives 1. Without a
// line limit nothing is shrunk.
double PVAttributedLabel::fontScaleForWidth(double width) const
{
    if (!m_adjustsFontSize || m_numberOfLines <= 0 || m_attributedText.isEmpty() || width <= 0)
        return 1;
    const std::unique_ptr<Layout> oneLine = [&] {
        PVAttributedLabel *self = const_cast<PVAttributedLabel *>(this);
        const int lines = m_numberOfLines;
        // makeLayout() reads the line limit from the label, so it is set to 1 for the measurement,
        // which also turns wrapping off, and put back right after.
        self->m_numberOfLines = 1;
        auto measured = makeLayout(std::numeric_limits<double>::max() / 4, 1);
        self->m_numberOfLines = lines;
        return measured;
    }();
    double needed = std::ceil(oneLine->naturalWidth);
    if (m_numberOfLines >= 2)
        needed *= kMultilineWidthFactor;
    const double available = width * m_numberOfLines;
    return needed > available && needed > 0 ? available / needed : 1;
}

// The reference holds until the next invalidation, resize or width change, so do not keep it
// across a setter.
const PVAttributedLabel::Layout &PVAttributedLabel::layout() const
{
    if (!m_layout || m_layout->width != width())
        m_layout = makeLayout(width(), fontScaleForWidth(width()));
    return *m_layout;
}

// Measures at the full font size, without the shrinking that drawing may apply. A single line or a
// width of 0 or less is measured without wrapping to a width; the height passed in is ignored.
// Rounding up keeps a fraction of a pixel from being cut off.
QSizeF PVAttributedLabel::sizeThatFits(const QSizeF &size) const
{
    if (m_attributedText.isEmpty())
        return {0, 0};
    const double constraint = m_numberOfLines == 1 || size.width() <= 0 ? std::numeric_limits<double>::max() / 4 : size.width();
    const std::unique_ptr<Layout> measured = makeLayout(constraint, 1);
    return {std::ceil(measured->naturalWidth), std::ceil(measured->height)};
}

QSize PVAttributedLabel::sizeHint() const
{
    return sizeThatFits(QSizeF(width(), 0)).toSize().expandedTo(QSize(1, 1));
}

// The strip of the widget that the text occupies, used alike for painting and hit testing so that
// taps match what is seen. In a height of 50, text 21 high starts at floor(29 / 2) = 14 when
// centred and at 29 when at the bottom. Text too tall for the widget starts at the top.
QRectF PVAttributedLabel::textRect() const
{
    const Layout &made = layout();
    const double h = height();
    const double g = made.height;
    if (h <= g)
        return QRectF(0, 0, width(), h);
    switch (m_verticalAlignment) {
    case AlignCenter:
        return QRectF(0, std::floor((h - g) / 2), width(), g);
    case AlignTop:
        return QRectF(0, 0, width(), g);
    default:
        return QRectF(0, h - g, width(), g);
    }
}

int PVAttributedLabel::drawnLineCount() const
{
    return layout().lineCount;
}

double PVAttributedLabel::drawnFontScale() const
{
    return layout().fontScale;
}

qsizetype PVAttributedLabel::characterIndexAtPoint(const QPointF &point) const
{
    const QRectF rect = textRect();
    if (!QRectF(QPointF(0, 0), size()).contains(point) || !rect.contains(point))
        return -1;
    const Layout &made = layout();
    if (made.lineCount == 0)
        return -1;
    const QPointF local = point - rect.topLeft();
    // The last line is the fallback for points below it, such as those in the bottom inset. A
    // point in the leading between two lines goes to the lower one, as just the bottom edges are
    // compared.
    QTextLine chosen = made.text.lineAt(made.lineCount - 1);
    for (int i = 0; i < made.lineCount; ++i) {
        const QTextLine line = made.text.lineAt(i);
        if (local.y() < line.y() + line.height()) {
            chosen = line;
            break;
        }
    }
    return chosen.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
}

// Where links overlap, the one added first wins.
std::optional<PVTextLink> PVAttributedLabel::linkAtCharacterIndex(qsizetype index) const
{
    if (index < 0)
        return std::nullopt;
    for (const PVTextLink &link : m_links)
        if (link.holds(index))
            return link;
    return std::nullopt;
}

std::optional<PVTextLink> PVAttributedLabel::linkAtPoint(const QPointF &point) const
{
    return linkAtCharacterIndex(characterIndexAtPoint(point));
}

void PVAttributedLabel::paintEvent(QPaintEvent *)
{
    if (m_attributedText.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Layout &made = layout();
    const QRectF rect = textRect();
    painter.setClipRect(QRectF(QPointF(0, 0), size()));
    painter.setPen(m_textColor.isValid() ? m_textColor : palette().color(QPalette::WindowText));
    // A range over the whole text that sets just the colour. Passed to draw(), it overrides the
    // text's own colours, links included, without a new layout.
    const auto wholeIn = [&](const QColor &color) {
        QTextLayout::FormatRange whole;
        whole.start = 0;
        whole.length = int(m_attributedText.string.size());
        whole.format.setForeground(color);
        return QList<QTextLayout::FormatRange>{whole};
    };
    if (m_shadowColor.isValid() && !m_highlighted) {
        QColor shadow = m_shadowColor;
        // A blurred shadow is drawn lighter.
        if (m_shadowRadius > 0)
            shadow.setAlphaF(shadow.alphaF() * 0.6);
        // Drawn before the text so that the text lies on top. The y offset counts upward: an
        // offset of (1, 2) moves the shadow 1 right and 2 up.
        made.text.draw(&painter, rect.topLeft() + QPointF(m_shadowOffset.x(), -m_shadowOffset.y()), wholeIn(shadow));
    }
    if (m_highlighted)
        made.text.draw(&painter, rect.topLeft(), wholeIn(m_highlightedTextColor.isValid() ? m_highlightedTextColor : QColor(Qt::white)));
    else
        made.text.draw(&painter, rect.topLeft());
}

void PVAttributedLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layout.reset();
}

// The widget's font is the base font of the layout. Ranges that carry a font of their own keep it.
void PVAttributedLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        invalidateLayout();
}

// Remembers the index of the pressed link for the release, or -1. An ignored press goes on to the
// parent widget.
void PVAttributedLabel::mousePressEvent(QMouseEvent *event)
{
    const qsizetype index = characterIndexAtPoint(event->position());
    m_pressedLink = -1;
    for (qsizetype i = 0; i < m_links.size(); ++i)
        if (index >= 0 && m_links.at(i).holds(index)) {
            m_pressedLink = i;
            break;
        }
    // Off every link the press is not the label's.
    if (m_pressedLink < 0)
        event->ignore();
    else
        event->accept();
}

void PVAttributedLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const qsizetype pressed = m_pressedLink;
    m_pressedLink = -1;
    // setText() may have replaced the links since the press, so the remembered index is checked
    // against the present list.
    if (pressed < 0 || pressed >= m_links.size()) {
        event->ignore();
        return;
    }
    // The link under the release point is the one reported, so letting go off every link calls
    // nothing.
    const std::optional<PVTextLink> link = linkAtPoint(event->position());
    if (!link || !m_delegate)
        return;
    switch (link->resultType) {
    case PVTextLink::Link:
        m_delegate->attributedLabelDidSelectLinkWithURL(this, link->url);
        break;
    case PVTextLink::PhoneNumber:
        m_delegate->attributedLabelDidSelectLinkWithPhoneNumber(this, link->phoneNumber);
        break;
    default:
        break;
    }
}
