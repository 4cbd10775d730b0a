/*
 * Shows the visible page or pages as text on a dark pill, with an optional button that switches to
 * the thumbnails. textForPage builds the text from the controller and its document; updateAnimated
 * sets it, decides whether the pill shows, and calls placeWithTop, which fits the pill to its
 * layout and centres it in the parent. Nothing here listens to the controller, so updateAnimated
 * has to be called when the page or view mode changes.
 */
#include "pdfreader/PVPageLabelView.h"

#include "core/OVLocalized.h"
#include "pdf/PVDocument.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Helper/PVIconGenerator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QToolButton>

PVPageLabelView::PVPageLabelView(QWidget *parent) : PVGradientView(parent)
{
    setColors({QColor(0, 0, 0, 170)});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 5, 14, 5);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    // Page labels come from the file: never markup.
    m_label->setTextFormat(Qt::PlainText);
    // Over the pages in both themes: light text on the label's own dark plate.
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    QFont font = m_label->font();
    font.setBold(true);
    m_label->setFont(font);
    layout->addWidget(m_label);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PVPageLabelView::setShowThumbnailGridButton(bool show)
{
    m_showThumbnailGridButton = show;
    // The button is made on the first request and then kept; later calls only show or hide it. A
    // hidden button takes no room in the layout.
    if (show && !m_thumbnailButton) {
        m_thumbnailButton = new QToolButton(this);
        m_thumbnailButton->setObjectName(QStringLiteral("PVPageLabelThumbnailButton"));
        m_thumbnailButton->setAutoRaise(true);
        m_thumbnailButton->setAccessibleName(OVLocalizedString(QStringLiteral("Grid")));
        const QImage icon = PVIconGenerator::sharedGenerator()->iconForType(PVIconTypeThumbnails, QPointF(0, 1), Qt::black);
        m_thumbnailButton->setIcon(QIcon(QPixmap::fromImage(icon)));
        m_thumbnailButton->setFixedWidth(25);
        connect(m_thumbnailButton, &QToolButton::clicked, this, [this] {
            // The controller may be set after the button is made, so it is looked up at the click.
            if (m_pdfController)
                m_pdfController->setViewMode(PVViewMode::Thumbnails, true);
        });
        layout()->addWidget(m_thumbnailButton);
    }
    if (m_thumbnailButton)
        m_thumbnailButton->setVisible(show);
    // Showing or hiding the button changes the pill's width, so it has to be centred again.
    placeWithTop(m_top);
}

void PVPageLabelView::setPdfController(PVViewController *controller)
{
    m_pdfController = controller;
    updateAnimated(false);
}

QString PVPageLabelView::textForPage(PVViewController *controller)
{
    // An empty text is also the signal for updateAnimated to hide the pill.
    if (!controller || !controller->document() || !controller->document()->isValid())
        return QString();
    const std::shared_ptr<PVDocument> &document = controller->document();
    const quint64 count = document->pageCount();
    const QList<quint64> pages = controller->calculatedVisiblePageNumbers();
    const quint64 first = controller->humanReadablePageForPage(pages.first());
    // Only the first and last entries of the list are named: pages 5, 6 and 7 become "5-7", a
    // single page just "5".
    QString where = pages.size() > 1 ? QStringLiteral("%1-%2").arg(first).arg(controller->humanReadablePageForPage(pages.last()))
                                     : QString::number(first);
    QString text = OVLocalizedString(QStringLiteral("%1 of %2")).arg(where).arg(count);
    const QString label = document->pageLabelForPage(pages.first(), false);
    // A label equal to the page number would only repeat it. Otherwise label "iii" on page 5 of
    // 120 gives "iii (5 of 120)" with the untranslated pattern. Both values go into one arg call
    // because the label comes from the file: a "%2" inside it would be replaced if the calls were
    // chained.
    if (!label.isEmpty() && label != QString::number(first))
        text = QStringLiteral("%1 (%2)").arg(label, text);
    return text;
}

void PVPageLabelView::updateAnimated(bool animated)
{
    Q_UNUSED(animated);
    const QString text = textForPage(m_pdfController);
    m_label->setText(text);
    m_label->setAccessibleName(text);
    // The grid of thumbnails numbers its tiles itself.
    setVisible(!text.isEmpty() && !(m_pdfController && m_pdfController->viewMode() == PVViewMode::Thumbnails));
    placeWithTop(m_top);
}

void PVPageLabelView::placeWithTop(double top)
{
    // The top is remembered so that updates of text or button can place the pill again at the same
    // height.
    m_top = top;
    // The size must be settled before the move, as x depends on it: a pill 120 wide in a parent
    // 400 wide goes to x = 140. Without a parent x is 0.
    adjustSize();
    const int width = parentWidget() ? parentWidget()->width() : this->width();
    move((width - this->width()) / 2, int(std::round(top)));
}

// A pill: the plate's ends are half circles at any height.
void PVPageLabelView::resizeEvent(QResizeEvent *event)
{
    PVGradientView::resizeEvent(event);
    // The radius follows the height, so a pill 30 high gets 15. Setting it here also covers the
    // resizes that adjustSize causes.
    setCornerRadius(height() / 2.0);
}
