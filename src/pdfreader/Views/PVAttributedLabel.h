#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class PVAttributedLabel;

// Text with formats over ranges of it (fonts, colours, underline).
struct PVAttributedString
{
    QString string;
    QList<QTextLayout::FormatRange> formats;

    bool operator==(const PVAttributedString &other) const;
    bool isEmpty() const { return string.isEmpty(); }
};

// A link in a label's text: its kind, its range and what it leads to.
struct PVTextLink
{
    enum Type : quint64 { Date = 8, Address = 16, Link = 32, PhoneNumber = 2048 };
    quint64 resultType = Link;
    qsizetype location = 0;
    qsizetype length = 0;
    QUrl url;
    QString phoneNumber;
    // The range holds the index, the position just after its last character too.
    bool holds(qsizetype index) const { return index >= location && index <= location + length; }
};

class PVAttributedLabelDelegate
{
public:
    virtual ~PVAttributedLabelDelegate() = default;
    virtual void attributedLabelDidSelectLinkWithURL(PVAttributedLabel *, const QUrl &) {}
    virtual void attributedLabelDidSelectLinkWithPhoneNumber(PVAttributedLabel *, const QString &) {}
};

// A label of formatted text laid out on its own: aligned to the top, middle or bottom of its
// bounds, a number of lines (0: as many as fit), the fonts scaled down to fit the width when asked
// (never below the minimum size, the stored text unchanged), a shadow, a highlighted colour, and
// links, added by the owner or found in new text (web addresses and phone numbers), drawn in the
// link look and reported to the delegate when tapped. A press off every link is not the label's:
// it goes on to the widget below. The layout is made once per change of text or width. Main thread.
class PVAttributedLabel : public QWidget
{
    Q_OBJECT
public:
    enum DataDetectorType : quint64 { DetectPhoneNumbers = 1, DetectLinks = 2, DetectAddresses = 4, DetectCalendarEvents = 8 };
    enum VerticalAlignment : int { AlignCenter = 0, AlignTop = 1, AlignBottom = 2 };
    // Wider than a single line's measure for text broken at words over several lines.
    static constexpr double kMultilineWidthFactor = 1.1557273497909217;

    explicit PVAttributedLabel(QWidget *parent = nullptr);
    ~PVAttributedLabel() override;

    const PVAttributedString &attributedText() const { return m_attributedText; }
    void setAttributedText(const PVAttributedString &text);
    // Plain text takes the label's font, colour and alignment; links are found anew.
    QString text() const { return m_attributedText.string; }
    void setText(const QString &text);
    void setText(const PVAttributedString &text);

    PVAttributedLabelDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVAttributedLabelDelegate *delegate) { m_delegate = delegate; }
    quint64 dataDetectorTypes() const { return m_dataDetectorTypes; }
    void setDataDetectorTypes(quint64 types) { m_dataDetectorTypes = types; }
    const QList<PVTextLink> &links() const { return m_links; }
    QTextCharFormat linkAttributes() const { return m_linkAttributes; }
    void setLinkAttributes(const QTextCharFormat &format) { m_linkAttributes = format; }
    void addLink(const PVTextLink &link);
    void addLinkToURL(const QUrl &url, qsizetype location, qsizetype length);
    void addLinkToPhoneNumber(const QString &number, qsizetype location, qsizetype length);
    // The detector's matches in the text, in order; none without detector types.
    QList<PVTextLink> detectedLinksInString(const QString &string) const;

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(const QColor &color) { m_highlightedTextColor = color; update(); }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &color) { m_shadowColor = color; update(); }
    QPointF shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const QPointF &offset) { m_shadowOffset = offset; update(); }
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius) { m_shadowRadius = radius; update(); }

    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(double size) { m_minimumFontSize = size; invalidateLayout(); }
    int verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(int alignment) { m_verticalAlignment = alignment; update(); }
    Qt::Alignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(Qt::Alignment alignment);
    double leading() const { return m_leading; }
    void setLeading(double leading);
    double firstLineIndent() const { return m_firstLineIndent; }
    void setFirstLineIndent(double indent);
    QMarginsF textInsets() const { return m_textInsets; }
    void setTextInsets(const QMarginsF &insets);

    // The size the text needs within the width (on one line for a one-line label), rounded up.
    QSizeF sizeThatFits(const QSizeF &size) const;
    QSize sizeHint() const override;
    // Where the text stands in the bounds after vertical alignment.
    QRectF textRect() const;
    // The lines drawn (tests).
    int drawnLineCount() const;
    // The scale the fonts were drawn at (1 unless shrunk to fit).
    double drawnFontScale() const;
    // The character under a point of the label, or -1.
    qsizetype characterIndexAtPoint(const QPointF &point) const;
    std::optional<PVTextLink> linkAtCharacterIndex(qsizetype index) const;
    std::optional<PVTextLink> linkAtPoint(const QPointF &point) const;
    // Whether the layout was made anew since the last call (tests).
    int layoutsMade() const { return m_layoutsMade; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Layout;
    PVAttributedString withLabelAttributes(const QString &plain) const;
    void invalidateLayout();
    const Layout &layout() const;
    std::unique_ptr<Layout> makeLayout(double width, double fontScale) const;
    double fontScaleForWidth(double width) const;

    PVAttributedString m_attributedText;
    PVAttributedLabelDelegate *m_delegate = nullptr;
    quint64 m_dataDetectorTypes = 0;
    QList<PVTextLink> m_links;
    QTextCharFormat m_linkAttributes;
    QColor m_textColor;
    QColor m_highlightedTextColor;
    QColor m_shadowColor;
    QPointF m_shadowOffset{0, -1};
    double m_shadowRadius = 0;
    bool m_highlighted = false;
    int m_numberOfLines = 1;
    bool m_adjustsFontSize = false;
    double m_minimumFontSize = 0;
    int m_verticalAlignment = AlignCenter;
    Qt::Alignment m_textAlignment = Qt::AlignLeft;
    double m_leading = 0;
    double m_firstLineIndent = 0;
    QMarginsF m_textInsets;
    mutable std::unique_ptr<Layout> m_layout;
    mutable int m_layoutsMade = 0;
    qsizetype m_pressedLink = -1;
};
