/*
 * Builds a column of fixed-height rows from the history's current list and passes a chosen row's
 * text to the delegate. The constructor, showEvent and updateRecentSearches all go through
 * applySnapshot, which rebuilds the rows only when the texts differ. Each row's click carries its
 * index to didSelectItemAtIndex. The history and the delegate are plain pointers that this widget
 * uses without owning, so both must outlive their use here.
 */
#include "documentation/screens/search/OVDocumentRecentSearchTableView.h"

#include "documentation/screens/search/OVDocumentRecentSearchTableViewCell.h"
#include "documentation/screens/search/OVDocumentRecentSearchTableViewDelegate.h"
#include "documentation/search/OVRecentSearches.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
constexpr int cRecentSearchRowHeight = 43;
// Shared by the painted ground and the widget mask, which must follow the same outline.
constexpr qreal cRecentSearchCornerRadius = 8;
} // namespace

OVDocumentRecentSearchTableView::OVDocumentRecentSearchTableView(OVRecentSearches *recentSearches, QWidget *parent)
    : QWidget(parent)
    , m_recentSearches(recentSearches)
{
    setObjectName(QStringLiteral("OVDocumentRecentSearchTableView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    // The stretch stays behind the rows, which are inserted at indexes before it, so spare height
    // collects at the bottom.
    m_layout->addStretch(1);
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
    applySnapshot(m_recentSearches && m_recentSearches->currentLastSearches() ? *m_recentSearches->currentLastSearches()
                                                                              : QStringList());
    updateColorScheme();
}

OVDocumentRecentSearchTableView::~OVDocumentRecentSearchTableView()
{
    OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

void OVDocumentRecentSearchTableView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The delegate is told before the history is read, so anything it changes there already shows
    // in the rows built next.
    if (m_delegate)
        m_delegate->recentSearchTableViewWillAppear();
    updateRecentSearches(m_recentSearches);
    updateColorScheme();
}

void OVDocumentRecentSearchTableView::hideEvent(QHideEvent *event)
{
    // Like the platform's list, it stops following the theme once it first disappears.
    if (!m_observedOnce) {
        m_observedOnce = true;
        // Later theme changes still reach the visible rows, as each cell has its own observer, and
        // showEvent refreshes the colours again. Clearing the token keeps the destructor from
        // handing in the used one a second time.
        OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
        m_observerToken = 0;
    }
    QWidget::hideEvent(event);
}

void OVDocumentRecentSearchTableView::updateRecentSearches(OVRecentSearches *recentSearches)
{
    // The argument is not stored: contentHeight and the next showEvent go on reading the history
    // given to the constructor. A null history or a missing list empties the rows.
    const std::optional<QStringList> list = recentSearches ? recentSearches->currentLastSearches() : std::nullopt;
    applySnapshot(list.value_or(QStringList()));
}

void OVDocumentRecentSearchTableView::applySnapshot(const QStringList &texts)
{
    // Equal texts in equal order keep the existing cells, along with their pressed and selected
    // state.
    if (rowTexts() == texts)
        return;
    qDeleteAll(m_cells);
    m_cells.clear();
    for (const QString &text : texts) {
        auto *cell = new OVDocumentRecentSearchTableViewCell(this);
        cell->setFixedHeight(cRecentSearchRowHeight);
        cell->titleLabel()->setText(text);
        // The index is taken before the append, so it equals the cell's position in both m_cells
        // and the layout. It stays right because rows are only ever replaced as a whole.
        const int index = int(m_cells.size());
        connect(cell, &OVDocumentRecentSearchTableViewCell::clicked, this, [this, index] { didSelectItemAtIndex(index); });
        m_layout->insertWidget(index, cell);
        m_cells.append(cell);
    }
}

QStringList OVDocumentRecentSearchTableView::rowTexts() const
{
    QStringList texts;
    for (OVDocumentRecentSearchTableViewCell *cell : m_cells)
        texts << cell->titleLabel()->text();
    return texts;
}

int OVDocumentRecentSearchTableView::contentHeight() const
{
    // Each entry is the rows at 43 plus a 1-point gap between neighbours, e.g. 3 * 43 + 2 = 131. A
    // change to the row height or the layout spacing has to be repeated here.
    static const int heights[] = {0, 43, 87, 131, 175};
    const std::optional<QStringList> list = m_recentSearches ? m_recentSearches->currentLastSearches() : std::nullopt;
    const qsizetype count = list ? list->size() : 0;
    return count >= 0 && count <= 4 ? heights[count] : 0;
}

void OVDocumentRecentSearchTableView::didSelectItemAtIndex(int index)
{
    OVDocumentRecentSearchTableViewCell *cell = m_cells.value(index);
    if (!cell)
        return;
    cell->setSelected(true);
    // Copied before the delegate runs, since a changed history can make applySnapshot delete this
    // cell during the call.
    const QString text = cell->titleLabel()->text();
    if (m_delegate)
        m_delegate->didSelectRecentSearch(text);
    // The delegate may have dropped the rows meanwhile.
    if (m_cells.contains(cell))
        cell->setSelected(false);
}

void OVDocumentRecentSearchTableView::updateColorScheme()
{
    for (OVDocumentRecentSearchTableViewCell *cell : m_cells)
        cell->updateColorScheme();
    update();
}

void OVDocumentRecentSearchTableView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cRecentSearchCornerRadius, cRecentSearchCornerRadius);
    painter.fillPath(outline, QColor(Qt::darkGray));
    painter.setClipPath(outline);
    // The separators show between the rows in dark grey.
    painter.fillRect(rect(), QColor(Qt::darkGray));
}

void OVDocumentRecentSearchTableView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rounded on all four corners, the rows included.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cRecentSearchCornerRadius, cRecentSearchCornerRadius);
    // The mask clips the child cells too, which paint square corners over this widget's own
    // ground. It depends on the size, so every resize sets it anew.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}
