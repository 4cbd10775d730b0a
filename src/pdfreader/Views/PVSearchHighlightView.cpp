/*
 * Marks one search hit on a page with a rounded, coloured box over each word of its selection. The
 * outer widget covers the selection's frame inside its parent, and its child widgets cover the
 * words. A new result rebuilds the children, while layout only moves them, converting PDF rects
 * with the page's rotated rect and the parent's current size. Layout runs again when the result or
 * the parent changes, when the parent is resized, or when the page frame is reported as changed.
 */
#include "pdfreader/Views/PVSearchHighlightView.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"

#include <QEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

PVSingleSearchHighlightView::PVSingleSearchHighlightView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PVSingleSearchHighlightView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void PVSingleSearchHighlightView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

PVSearchHighlightView::PVSearchHighlightView(const PVSearchResultRef &result, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PVSearchHighlightView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stays empty until a layout finds a parent, a selection and page info.
    setGeometry(QRect());
    setSearchResult(result);
    watchParent();
}

QList<PVSingleSearchHighlightView *> PVSearchHighlightView::searchViews() const
{
    QList<PVSingleSearchHighlightView *> views;
    for (const auto &view : m_searchViews)
        if (view)
            views.append(view);
    return views;
}

void PVSearchHighlightView::setSearchResult(const PVSearchResultRef &result)
{
    if (result == m_searchResult)
        return;
    m_searchResult = result;
    for (const auto &view : m_searchViews)
        delete view.data();
    m_searchViews.clear();
    if (result && result->selection) {
        for (qsizetype i = 0; i < result->selection->words().size(); ++i) {
            auto *word = new PVSingleSearchHighlightView(this);
            word->setColor(m_selectionBackgroundColor);
            // A child added to an already visible parent stays hidden until it is shown.
            word->show();
            m_searchViews.append(word);
        }
    }
    layoutSubviews();
}

void PVSearchHighlightView::setSelectionBackgroundColor(const QColor &color)
{
    if (color == m_selectionBackgroundColor)
        return;
    m_selectionBackgroundColor = color;
    for (PVSingleSearchHighlightView *view : searchViews())
        view->setColor(color);
}

// The passed rect is ignored because layout reads the parent's size itself.
void PVSearchHighlightView::didChangePageFrame(const QRectF &)
{
    layoutSubviews();
}

void PVSearchHighlightView::layoutSubviews()
{
    QWidget *container = parentWidget();
    if (!container || !m_searchResult || !m_searchResult->selection || !m_searchResult->document)
        return;
    const std::shared_ptr<const PVPageInfo> info = m_searchResult->document->pageInfoForPage(m_searchResult->pageIndex);
    if (!info)
        return;
    const QRectF pageRect = info->rotatedPageRect();
    const QRectF bounds(QPointF(0, 0), QSizeF(container->size()));
    const QRectF frame = PVConvertPDFRectToViewRect(0, m_searchResult->selection->frame(), pageRect, bounds);
    // Must come before the word loop, which subtracts pos() to turn parent coordinates into this
    // widget's own.
    setGeometry(frame.toAlignedRect());
    const QList<PVWordRef> &words = m_searchResult->selection->words();
    // The loop indexes both lists with one counter, so their sizes must match.
    if (words.size() != m_searchViews.size())
        return;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!m_searchViews.at(i))
            continue;
        // With this widget at (100, 200), a word at (110, 203) lands at (10, 3); the next line
        // moves its top to 2 and makes it 2 taller.
        QRectF wordFrame = PVConvertPDFRectToViewRect(0, words.at(i)->frame(), pageRect, bounds).translated(-pos());
        wordFrame.adjust(0, -1, 0, 1);
        m_searchViews.at(i)->setGeometry(wordFrame.toAlignedRect());
    }
}

// Shrinks each word box from double size onto its current geometry, so layout must have run first.
// A 40 by 10 box starts at 80 by 20 around the same centre.
void PVSearchHighlightView::popupAnimation()
{
    auto *group = new QParallelAnimationGroup(this);
    for (PVSingleSearchHighlightView *view : searchViews()) {
        const QRect end = view->geometry();
        QRect start(0, 0, end.width() * 2, end.height() * 2);
        start.moveCenter(end.center());
        auto *animation = new QPropertyAnimation(view, "geometry", group);
        animation->setDuration(600);
        animation->setStartValue(start);
        animation->setEndValue(end);
        group->addAnimation(animation);
    }
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

bool PVSearchHighlightView::event(QEvent *event)
{
    // Qt sends this after the parent has changed, so parentWidget() is already the new one.
    if (event->type() == QEvent::ParentChange) {
        watchParent();
        layoutSubviews();
    }
    return QWidget::event(event);
}

bool PVSearchHighlightView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::Resize)
        layoutSubviews();
    return QWidget::eventFilter(watched, event);
}

void PVSearchHighlightView::watchParent()
{
    // Detaches from the former parent first, so that only the current one triggers layout.
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = parentWidget();
    if (m_watched)
        m_watched->installEventFilter(this);
}
