/*
 * Builds three plain-text labels: a title plate sized around its text, a label over a filled
 * rounded rectangle, and a grey message with an optional spinner. The title plate reads the
 * controller in updateAnimated, keeps the full title and the centre line, and works out text, size
 * and position from these in placeWithCentreY. The other two hold their own state and change only
 * through their setters.
 */
#include "pdfreader/PVLabelViews.h"

#include "pdf/PVDocument.h"
#include "pdfreader/Controller/PVViewController.h"
#include "ui/OVActivityIndicator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// ---- Document label ----

PVDocumentLabelView::PVDocumentLabelView(QWidget *parent) : PVGradientView(parent)
{
    // A plate of one colour: a fill, not a gradient.
    setColors({QColor(102, 102, 102, int(0.7 * 255))});
    setCornerRadius(3);
    setObjectName(QStringLiteral("PVDocumentLabelView"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks on the plate go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("PVDocumentLabel"));
    // Titles come from the file: never markup (rich text would load local images).
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    QFont font = m_label->font();
    font.setBold(true);
    font.setPixelSize(14);
    m_label->setFont(font);
}

PVViewController *PVDocumentLabelView::pdfController() const
{
    return m_pdfController;
}

void PVDocumentLabelView::setPdfController(PVViewController *controller)
{
    m_pdfController = controller;
    updateAnimated(false);
}

void PVDocumentLabelView::updateAnimated(bool animated)
{
    Q_UNUSED(animated);
    const PVViewController *reader = m_pdfController;
    const bool shown = reader && reader->viewMode() == PVViewMode::Document && reader->document() && reader->document()->isValid()
        && !reader->document()->isLocked();
    const QString title = reader && reader->document() ? reader->document()->title() : QString();
    // The whole title is kept apart from the label's text, which may be cut. A later placement in
    // a wider parent can then show more of it, and the accessible name stays complete.
    m_title = title;
    m_label->setText(title);
    m_label->setAccessibleName(title);
    setVisible(shown && !title.isEmpty());
    // The plate's width depends on the title, so it is placed again at the last centre line.
    placeWithCentreY(m_centreY);
}

void PVDocumentLabelView::placeWithCentreY(double y)
{
    m_centreY = y;
    const double m = m_margin;
    const int available = parentWidget() ? parentWidget()->width() : 0;
    // The full title goes back in first because sizeHint measures the current text; measuring a
    // shortened one would keep it short.
    m_label->setText(m_title);
    int labelWidth = m_label->sizeHint().width();
    // With a margin of 2 and a parent 400 wide the limit is 400 - 36 = 364. A title 500 wide gets
    // a 364 wide label, its text elided to 360, on a plate 16 + 364 = 380 wide placed at x = 10.
    // Without a parent there is no limit.
    if (available > 0 && labelWidth > int(available - 18 * m)) {
        labelWidth = std::max(0, int(available - 18 * m));
        // A title longer than the HUD ends in an ellipsis.
        m_label->setText(m_label->fontMetrics().elidedText(m_title, Qt::ElideRight, labelWidth - 4));
    }
    const int labelHeight = m_label->sizeHint().height();
    m_label->setGeometry(int(4 * m), int(m), std::max(0, labelWidth), labelHeight);
    const QSize size(int(8 * m + std::max(0, labelWidth)), int(labelHeight + 2 * m));
    resize(size);
    // The given y is the plate's middle: a plate 21 high centred on 25 starts at 14.5, rounded to
    // 15.
    move((available - size.width()) / 2, int(std::round(y - size.height() / 2.0)));
}

// ---- Rounded label ----

PVRoundedLabel::PVRoundedLabel(QWidget *parent) : QLabel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
}

void PVRoundedLabel::setRectColor(const QColor &color)
{
    m_rectColor = color;
    update();
}

void PVRoundedLabel::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void PVRoundedLabel::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before QLabel::paintEvent opens its own, since a
        // widget can have only one active painter. Filling first also keeps the text on top.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.fillPath(rounded, m_rectColor);
    }
    QLabel::paintEvent(event);
}

// ---- Grey label ----

PVGrayBackgroundLabel::PVGrayBackgroundLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(20);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(Qt::gray));
    setPalette(palette);
}

// The label is returned without a parent, so the caller takes ownership or gives it one.
PVGrayBackgroundLabel *PVGrayBackgroundLabel::labelWithText(const QString &text, bool showActivity)
{
    auto *label = new PVGrayBackgroundLabel;
    label->setShowActivity(showActivity);
    label->setText(text);
    return label;
}

void PVGrayBackgroundLabel::setShowActivity(bool show)
{
    // Without this check a repeated call with true would create a second spinner and lose the
    // pointer to the first.
    if (show == m_showActivity)
        return;
    m_showActivity = show;
    if (show) {
        auto *spinner = new OVActivityIndicator(OVActivityIndicator::Style::Medium, this);
        spinner->setColor(QColor(Qt::gray));
        spinner->resize(20, 20);
        spinner->show();
        spinner->startAnimating();
        m_activity = spinner;
        // The spinner is 20 wide, so a left margin of 25 leaves a gap of 5 before the text. QLabel
        // counts the margin in its size hint, hence the updateGeometry below.
        setContentsMargins(25, 0, 0, 0);
    } else {
        delete m_activity;
        // resizeEvent tests this pointer, so it must not outlive the deleted spinner.
        m_activity = nullptr;
        setContentsMargins(0, 0, 0, 0);
    }
    updateGeometry();
}

QSize PVGrayBackgroundLabel::sizeHint() const
{
    return QLabel::sizeHint();
}

void PVGrayBackgroundLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // The spinner stays at the left edge, centred vertically: in a label 40 high it sits at y =
    // 10.
    if (m_activity)
        m_activity->move(0, (height() - m_activity->height()) / 2);
}
