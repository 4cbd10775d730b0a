/*
 * Lists a document's annotations grouped by page and lets the user pick, delete or clear them.
 * reloadData() starts a collection on a background queue, which walks the pages and posts its
 * result back to collectionDidFinish(); fillRows() then flattens the sections into one list
 * widget. m_collection marks the collection under way: it blocks a second start and tells a
 * current result from a stale one, so code that cancels the queue and goes on using the list must
 * reset it too. Annotation notifications, showing the view and deletions all lead back to
 * reloadData().
 */
#include "pdfreader/Controller/PVAnnotationTableViewController.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Helper/PVGlobalLock.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/PVLabelViews.h"
#include "platform/foundation/OVBlockOperation.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOperationQueue.h"
#include "ui/OVNavigationItem.h"

#include <QAction>
#include <QHash>
#include <QKeyEvent>
#include <QListWidget>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// Annotation rows carry their section and row under these roles. Headers and the footer carry
// neither, which is how clicks and keys tell them apart.
constexpr int kAnnotationSectionRole = Qt::UserRole + 1;
constexpr int kAnnotationRowRole = Qt::UserRole + 2;

// The kind pictures, drawn once each: 22 points square at twice the resolution, dark grey strokes
// a list row tints no further.
QImage pvAnnotationListIcon(const QString &name)
{
    static QMutex mutex;
    static QHash<QString, QImage> cache;
    // Held through the drawing as well, so two threads asking for the same name cannot both draw
    // it.
    QMutexLocker locker(&mutex);
    if (const auto found = cache.constFind(name); found != cache.cend())
        return *found;
    QImage image(44, 44, QImage::Format_ARGB32_Premultiplied);
    // From here on coordinates run from 0 to 22, although the image has 44 pixels a side.
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(70, 70, 70);
    painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QFont font;
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    const QRectF box(3, 3, 16, 16);
    if (name == QLatin1String("highlight")) {
        painter.fillRect(QRectF(2, 6, 18, 11), QColor(255, 220, 0, 200));
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("A"));
    } else if (name == QLatin1String("underline")) {
        painter.drawText(box.adjusted(0, -2, 0, -2), Qt::AlignCenter, QStringLiteral("A"));
        painter.drawLine(QPointF(3, 19), QPointF(19, 19));
    } else if (name == QLatin1String("strikeout")) {
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("A"));
        painter.setPen(QPen(QColor(200, 30, 30), 1.6));
        painter.drawLine(QPointF(3, 11), QPointF(19, 11));
    } else if (name == QLatin1String("freetext")) {
        painter.drawRect(QRectF(2.5, 2.5, 17, 17));
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("T"));
    } else if (name == QLatin1String("sketch")) {
        QPainterPath path(QPointF(3, 15));
        path.cubicTo(QPointF(6, 2), QPointF(10, 22), QPointF(13, 10));
        path.cubicTo(QPointF(15, 4), QPointF(18, 8), QPointF(19, 14));
        painter.drawPath(path);
    } else if (name == QLatin1String("rectangle")) {
        painter.drawRect(QRectF(3.5, 5.5, 15, 11));
    } else if (name == QLatin1String("ellipse")) {
        painter.drawEllipse(QRectF(3.5, 5.5, 15, 11));
    } else if (name == QLatin1String("line")) {
        painter.drawLine(QPointF(4, 18), QPointF(18, 4));
    } else if (name == QLatin1String("stamp")) {
        painter.drawRoundedRect(QRectF(2.5, 6.5, 17, 9), 2, 2);
        font.setPixelSize(7);
        painter.setFont(font);
        painter.drawText(QRectF(2.5, 6.5, 17, 9), Qt::AlignCenter, QStringLiteral("OK"));
    }
    // Painting ends before the image is shared with the cache and the caller. A name without a
    // branch above is cached too, as a fully transparent picture.
    painter.end();
    cache.insert(name, image);
    return image;
}

}

// A null image means there is no picture for the annotation, and setAnnotation() then gives the
// row an empty icon. Notes supply their own image; the other kinds use the shared drawn ones.
QImage PVAnnotationCell::imageForAnnotation(const PVAnnotationRef &annotation)
{
    if (!annotation)
        return {};
    switch (annotation->type()) {
    case PVAnnotationTypeHighlight: {
        const auto highlight = std::dynamic_pointer_cast<PVHighlightAnnotation>(annotation);
        switch (highlight ? highlight->highlightType() : 0) {
        case PVHighlightAnnotation::Highlight:
            return pvAnnotationListIcon(QStringLiteral("highlight"));
        case PVHighlightAnnotation::Underline:
            return pvAnnotationListIcon(QStringLiteral("underline"));
        case PVHighlightAnnotation::StrikeOut:
            return pvAnnotationListIcon(QStringLiteral("strikeout"));
        default:
            return {};
        }
    }
    case PVAnnotationTypeFreeText:
        return pvAnnotationListIcon(QStringLiteral("freetext"));
    case PVAnnotationTypeInk:
        return pvAnnotationListIcon(QStringLiteral("sketch"));
    case PVAnnotationTypeShape: {
        const auto shape = std::dynamic_pointer_cast<PVShapeAnnotation>(annotation);
        switch (shape ? shape->shapeType() : 0) {
        case PVShapeAnnotation::Square:
            return pvAnnotationListIcon(QStringLiteral("rectangle"));
        case PVShapeAnnotation::Circle:
            return pvAnnotationListIcon(QStringLiteral("ellipse"));
        default:
            return {};
        }
    }
    case PVAnnotationTypeLine:
        return pvAnnotationListIcon(QStringLiteral("line"));
    case PVAnnotationTypeNote:
        if (const auto note = std::dynamic_pointer_cast<PVNoteAnnotation>(annotation))
            return note->noteImage();
        return {};
    case PVAnnotationTypeStamp:
        return pvAnnotationListIcon(QStringLiteral("stamp"));
    default:
        return {};
    }
}

PVAnnotationTableViewController::PVAnnotationTableViewController(const std::shared_ptr<PVDocument> &document,
                                                                 PVAnnotationTableViewControllerDelegate *delegate, QWidget *parent)
    : PVStatefulTableViewController(parent)
    , m_document(document)
    , m_delegate(delegate)
    , m_queue(std::make_unique<OVOperationQueue>())
{
    setObjectName(QStringLiteral("PVAnnotationTableViewController"));
    setWindowTitle(PVLocalize(QStringLiteral("Annotations")));
    m_queue->setName(QStringLiteral("PVAnnotationTableViewController"));
    // Collections run one after another, so a cancelled one that is still winding down does not
    // overlap its successor.
    m_queue->setMaxConcurrentOperationCount(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QListWidget(this);
    m_table->setObjectName(QStringLiteral("PVAnnotationTable"));
    m_table->setIconSize(QSize(22, 22));
    m_table->setUniformItemSizes(false);
    layout->addWidget(m_table);
    setEmptyView(PVGrayBackgroundLabel::labelWithText(PVLocalize(QStringLiteral("No Annotations")), false));
    setLoadingView(PVGrayBackgroundLabel::labelWithText(PVLocalize(QStringLiteral("Loading...")), true));
    connect(m_table, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QVariant section = item->data(kAnnotationSectionRole);
        // Headers and the footer have no section stored, so a click on them does nothing.
        if (!section.isValid())
            return;
        const int row = item->data(kAnnotationRowRole).toInt();
        if (m_editing)
            return;
        selectRow(section.toInt(), row);
    });
    createBarButtonItems();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    const auto changed = [this](const OVNotification &) {
        // The reload is put off to a later turn, by which time the view may be gone, hence the
        // guarded pointer. m_ignoreReload is read when the block runs, not when the notification
        // is posted, and clearAllAction() relies on that.
        OVDispatch::async([self = QPointer<PVAnnotationTableViewController>(this)] {
            if (self && !self->m_ignoreReload)
                self->reloadData();
        });
    };
    center->addObserver(this, kPVAnnotationChangedNotification, changed);
    center->addObserver(this, kPVAnnotationAddedNotification, changed);
}

PVAnnotationTableViewController::~PVAnnotationTableViewController()
{
    *m_alive = false;
    // The observers registered in the constructor capture this, so they have to go before the
    // object does.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    m_queue->cancelAllOperations();
    delete emptyView();
    delete loadingView();
}

void PVAnnotationTableViewController::setDocument(const std::shared_ptr<PVDocument> &document)
{
    if (document == m_document.lock())
        return;
    m_document = document;
    // The old document's collection is cancelled and forgotten together with its rows. Forgetting
    // it lets reloadData() start a new one at once, and a late result no longer matches
    // m_collection.
    m_queue->cancelAllOperations();
    m_collection.reset();
    m_annotationsPerPage = {};
    m_annotationCount = 0;
    reloadData();
}

void PVAnnotationTableViewController::setTintColor(const QColor &color)
{
    m_tintColor = color;
    // The buttons exist already; this call only passes the new tint on to them.
    createBarButtonItems();
}

quint64 PVAnnotationTableViewController::annotationTypes() const
{
    // Kinds are bits of a mask, so leaving out links means clearing one bit.
    return m_hideLinkAnnotations ? (PVAnnotationTypeAll & ~quint64(PVAnnotationTypeLink)) : PVAnnotationTypeAll;
}

PVAnnotationTableViewController::Selection PVAnnotationTableViewController::selection() const
{
    // Gathers the listing settings into one value, which the background block captures so that it
    // need not read this object's members.
    return {m_hideLinkAnnotations, m_visibleAnnotationTypes, m_filter};
}

bool PVAnnotationTableViewController::Selection::lists(const PVAnnotationRef &annotation, const std::shared_ptr<PVDocument> &document) const
{
    // A filter decides alone: the checks for null, deleted, link and kind below are not made when
    // one is set.
    if (filter)
        return filter(annotation);
    if (!annotation || annotation->isDeleted())
        return false;
    // With links not hidden, everything undeleted is listed and the visible types are not
    // consulted.
    if (!hideLinkAnnotations)
        return true;
    if (annotation->type() == PVAnnotationTypeLink)
        return false;
    // An explicit list of types wins over the document's editable ones. With neither a list nor a
    // document the result is empty, so nothing is listed.
    const QStringList listed = visibleAnnotationTypes ? *visibleAnnotationTypes : (document ? document->editableAnnotationTypes() : QStringList());
    return listed.contains(annotation->typeString());
}

QList<PVAnnotationRef> PVAnnotationTableViewController::Selection::annotationsForPage(const std::shared_ptr<PVDocument> &document, quint64 page) const
{
    if (!document)
        return {};
    QList<PVAnnotationRef> listed;
    // Asks for every kind and leaves the choice to lists(). A page that yields no value counts as
    // one without annotations.
    for (const PVAnnotationRef &annotation : document->annotationsForPage(page, PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>()))
        if (lists(annotation, document))
            listed.append(annotation);
    // This first sort only settles ties. The second is stable too, so annotations equal in height
    // and horizontal centre stay ordered by kind.
    std::stable_sort(listed.begin(), listed.end(), [](const PVAnnotationRef &a, const PVAnnotationRef &b) { return a->type() < b->type(); });
    // Higher on the page first (page space grows upward), then the one further left.
    std::stable_sort(listed.begin(), listed.end(), [](const PVAnnotationRef &a, const PVAnnotationRef &b) {
        // QRectF's bottom() is y plus height, which is the upper edge when y grows upward. With
        // upper edges 700, 700 and 720 and centres at x 100, 50 and 10, the third comes first,
        // then the second, then the first.
        const QRectF &ra = a->boundingBox();
        const QRectF &rb = b->boundingBox();
        if (ra.bottom() != rb.bottom())
            return ra.bottom() > rb.bottom();
        return ra.center().x() < rb.center().x();
    });
    return listed;
}

QList<PVAnnotationRef> PVAnnotationTableViewController::annotationsForPage(quint64 page) const
{
    return selection().annotationsForPage(m_document.lock(), page);
}

void PVAnnotationTableViewController::reloadData()
{
    const std::shared_ptr<PVDocument> document = m_document.lock();
    // The loading view appears only when there are no rows to keep, so a refresh leaves the old
    // list up until the new one arrives.
    if (m_annotationsPerPage.count() == 0)
        setControllerState(Loading);
    // While a collection is under way no second one is started; the call then just redraws from
    // the rows held.
    if (!m_collection && document) {
        auto operation = std::make_shared<OVBlockOperation>();
        // The block is stored in the operation itself, so a strong pointer in it would keep the
        // operation alive for good.
        std::weak_ptr<OVBlockOperation> weakOperation = operation;
        std::weak_ptr<bool> alive = m_alive;
        QPointer<PVAnnotationTableViewController> self(this);
        // The document is captured strongly and so outlives the walk, even if its owner lets go of
        // it meanwhile. The view is held weakly and may be destroyed at any time.
        operation->addExecutionBlock([alive, self, document, weakOperation, selection = selection()] {
            PVOrderedDictionary<quint64, QList<PVAnnotationRef>> perPage;
            quint64 count = 0;
            const quint64 pages = document->pageCount();
            for (quint64 page = 0; page < pages; ++page) {
                // Checked before each page, so a cancelled walk stops after at most the page in
                // hand.
                const auto op = weakOperation.lock();
                if (!op || op->isCancelled() || alive.expired())
                    return;
                // A long document keeps no more than a thousand pages' worth of providers open.
                if (page != 0 && page % 1000 == 0)
                    PVGlobalLock::sharedGlobalLock()->freeAllDocumentProviders();
                const QList<PVAnnotationRef> listed = selection.annotationsForPage(document, page);
                // Pages without listed annotations get no section. Since pages are visited in
                // rising order, the sections come out in page order.
                if (!listed.isEmpty()) {
                    perPage.setObject(listed, page);
                    count += quint64(listed.size());
                }
            }
            // Checked once more, as a cancel may have come during the last page.
            const auto op = weakOperation.lock();
            if (!op || op->isCancelled())
                return;
            // Serves only for comparing addresses and is not dereferenced, so it does not matter
            // if the operation is gone by then.
            const OVOperation *raw = op.get();
            OVDispatch::async([alive, self, perPage, count, raw] {
                // The result counts only while its operation is still the current one. Hiding the
                // view or changing the document clears m_collection, and the result is then
                // dropped.
                if (alive.expired() || !self || self->m_collection.get() != raw)
                    return;
                self->collectionDidFinish(perPage, count);
            });
        });
        // Recorded before it is queued, so that the finished block finds its own operation here.
        m_collection = operation;
        ++m_collectionsStarted;
        m_queue->addOperation(operation);
    }
    // Drawn from the rows held so far; the new ones come later through collectionDidFinish().
    fillRows();
    updatePopoverSize();
    updateBarButtonItems();
}

void PVAnnotationTableViewController::collectionDidFinish(const PVOrderedDictionary<quint64, QList<PVAnnotationRef>> &perPage, quint64 count)
{
    m_annotationsPerPage = perPage;
    m_annotationCount = count;
    // Frees the slot, so that the next reloadData() can start a collection.
    m_collection.reset();
    setControllerState(count != 0 ? Finished : Empty);
    fillRows();
    updatePopoverSize();
    updateBarButtonItems();
}

quint64 PVAnnotationTableViewController::pageForSection(int section) const
{
    // Sections are positions among the pages that have annotations, not page numbers. If only
    // pages 0 and 4 have some, section 1 gives 4. An index out of range gives 0, the same as the
    // first page.
    return section >= 0 && section < numberOfSections() ? m_annotationsPerPage.keyAtIndex(section) : 0;
}

QList<PVAnnotationRef> PVAnnotationTableViewController::annotationsForSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? m_annotationsPerPage.objectAtIndex(section) : QList<PVAnnotationRef>();
}

PVAnnotationRef PVAnnotationTableViewController::annotationForIndexPath(int section, int row) const
{
    const QList<PVAnnotationRef> annotations = annotationsForSection(section);
    // Null for any section or row out of range; callers test for it rather than checking the
    // indices themselves.
    return row >= 0 && row < annotations.size() ? annotations.at(row) : nullptr;
}

QString PVAnnotationTableViewController::titleForHeaderInSection(int section) const
{
    // Pages count from 0 inside and from 1 for the reader, so page 4 reads as 5.
    return PVLocalize(QStringLiteral("Page %1")).arg(pageForSection(section) + 1);
}

QString PVAnnotationTableViewController::titleForFooterInSection(int section) const
{
    // The total stands once, under the last section.
    if (section != numberOfSections() - 1)
        return {};
    return (m_annotationCount == 1 ? PVLocalize(QStringLiteral("%1 Annotation")) : PVLocalize(QStringLiteral("%1 Annotations"))).arg(m_annotationCount);
}

int PVAnnotationTableViewController::heightForFooterInSection(int section) const
{
    return section == numberOfSections() - 1 ? kRowHeight : 0;
}

bool PVAnnotationTableViewController::canEditRow(int section, int row) const
{
    const PVAnnotationRef annotation = annotationForIndexPath(section, row);
    const std::shared_ptr<PVDocument> document = m_document.lock();
    // Both have to agree: the annotation itself must be editable and its type must be among those
    // the document lets be edited.
    return annotation && document && annotation->isEditable() && document->editableAnnotationTypes().contains(annotation->typeString());
}

void PVAnnotationTableViewController::fillRows()
{
    m_table->clear();
    // The class must be registered before an instance can be asked for by name below.
    PVAnnotationCell::registerClass();
    // One cell fills all the rows and is discarded at the end; it holds no row of its own. If the
    // chosen class cannot be made, the plain cell takes over.
    std::unique_ptr<PVAnnotationCell> cell(PVCreateOverriddenInstance<PVAnnotationCell>(
        QStringLiteral("PVAnnotationCell"), {{QStringLiteral("PVAnnotationCell"), m_cellClass}}));
    if (!cell)
        cell = std::make_unique<PVAnnotationCell>();
    QFont headerFont = m_table->font();
    headerFont.setBold(true);
    for (int section = 0; section < numberOfSections(); ++section) {
        auto *header = new QListWidgetItem(titleForHeaderInSection(section), m_table);
        // Enabled, so it reads in the text colour; not selectable.
        header->setFlags(Qt::ItemIsEnabled);
        header->setFont(headerFont);
        header->setSizeHint(QSize(0, kSectionHeight - 8));
        const QList<PVAnnotationRef> annotations = annotationsForSection(section);
        for (int row = 0; row < annotations.size(); ++row) {
            const PVAnnotationRef &annotation = annotations.at(row);
            auto *item = new QListWidgetItem(m_table);
            cell->setAnnotation(item, annotation, m_table->palette().color(QPalette::Base));
            item->setData(kAnnotationSectionRole, section);
            item->setData(kAnnotationRowRole, row);
            item->setSizeHint(QSize(0, kRowHeight));
            // In editing mode a row that cannot be deleted cannot be selected either. The flags
            // are set only here, so setEditing() has to refill the list.
            if (m_editing && !canEditRow(section, row))
                item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        }
    }
    // An empty list gets no footer, which would otherwise announce a total of zero.
    if (numberOfSections() > 0) {
        auto *footer = new QListWidgetItem(titleForFooterInSection(numberOfSections() - 1), m_table);
        footer->setFlags(Qt::ItemIsEnabled);
        footer->setTextAlignment(Qt::AlignCenter);
        footer->setSizeHint(QSize(0, heightForFooterInSection(numberOfSections() - 1)));
    }
}

QStringList PVAnnotationTableViewController::rowTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_table->count(); ++i)
        texts.append(m_table->item(i)->text());
    return texts;
}

void PVAnnotationTableViewController::createBarButtonItems()
{
    // This method runs again on each showing and each tint change, but the actions are made and
    // connected only once.
    if (!m_clearAllButton) {
        m_clearAllButton = new QAction(PVLocalize(QStringLiteral("Clear All")), this);
        m_clearAllButton->setObjectName(QStringLiteral("PVAnnotationClearAll"));
        connect(m_clearAllButton, &QAction::triggered, this, &PVAnnotationTableViewController::clearAllAction);
        m_editButtonItem = new QAction(PVLocalize(QStringLiteral("Edit")), this);
        m_editButtonItem->setObjectName(QStringLiteral("PVAnnotationEdit"));
        connect(m_editButtonItem, &QAction::triggered, this, [this] { setEditing(!m_editing); });
    }
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(this);
    // Inside a container or a popover there is no Close button, as the surroundings do the
    // closing.
    if (qobject_cast<PVContainerViewController *>(parentWidget()) || m_inPopover) {
        item->setRightBarButtonItems({m_clearAllButton, m_editButtonItem});
    } else {
        if (!m_closeButtonItem) {
            m_closeButtonItem = new QAction(PVLocalize(QStringLiteral("Close")), this);
            m_closeButtonItem->setObjectName(QStringLiteral("PVAnnotationClose"));
            connect(m_closeButtonItem, &QAction::triggered, this, [this] {
                // As a window of its own the view closes; embedded in another widget it only
                // hides, leaving that window open.
                if (window() == this)
                    close();
                else
                    hide();
            });
        }
        item->setLeftBarButtonItems({m_closeButtonItem});
        item->setRightBarButtonItems({m_clearAllButton, m_editButtonItem});
    }
    // Without a valid colour the buttons keep whatever tint they had.
    if (m_tintColor.isValid()) {
        m_clearAllButton->setProperty("tintColor", m_tintColor);
        m_editButtonItem->setProperty("tintColor", m_tintColor);
    }
}

void PVAnnotationTableViewController::updateBarButtonItems()
{
    if (m_clearAllButton)
        m_clearAllButton->setEnabled(numberOfSections() > 0);
}

void PVAnnotationTableViewController::setEditing(bool editing)
{
    m_editing = editing;
    m_editButtonItem->setText(PVLocalize(editing ? QStringLiteral("Done") : QStringLiteral("Edit")));
    fillRows();
}

void PVAnnotationTableViewController::postDeleted(const PVAnnotationRef &annotation, bool withOriginal)
{
    // Tells observers which property changed, so that they can recognise a deletion among the
    // other changes.
    QVariantMap userInfo{{kPVAnnotationChangedNotificationKeyPathKey, QStringList{QStringLiteral("isDeleted")}}};
    if (withOriginal)
        userInfo.insert(kPVAnnotationChangedNotificationOriginalAnnotationKey, QVariant::fromValue(annotation));
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationChangedNotification, QVariant::fromValue(annotation), userInfo);
}

void PVAnnotationTableViewController::deleteRow(int section, int row)
{
    // Also covers indices out of range, for which there is no annotation to edit.
    if (!canEditRow(section, row))
        return;
    const PVAnnotationRef annotation = annotationForIndexPath(section, row);
    // The annotation is marked before the notification goes out, so observers already see it as
    // deleted.
    annotation->setDeleted(true);
    postDeleted(annotation, true);
    // The row goes when the collection this starts arrives.
    reloadData();
}

void PVAnnotationTableViewController::clearAllAction()
{
    // Each deletion posts its own notification. Without this flag forty annotations would ask for
    // forty reloads; with it the single one at the end does.
    m_ignoreReload = true;
    for (int section = 0; section < numberOfSections(); ++section)
        for (const PVAnnotationRef &annotation : annotationsForSection(section))
            if (!annotation->isDeleted()) {
                // Annotations already deleted but still in the rows, because a new collection has
                // yet to arrive, are passed over and not announced twice.
                annotation->setDeleted(true);
                postDeleted(annotation, false);
            }
    // The notices reach this list on the next turn of the event loop: it stays deaf until then.
    OVDispatch::async([self = QPointer<PVAnnotationTableViewController>(this)] {
        if (!self)
            return;
        // Cleared before the reload, so that later changes are heard again.
        self->m_ignoreReload = false;
        self->reloadData();
    });
}

void PVAnnotationTableViewController::selectRow(int section, int row)
{
    const PVAnnotationRef annotation = annotationForIndexPath(section, row);
    if (!annotation)
        return;
    // The choice is handed to the delegate, so the row does not stay highlighted and can be picked
    // again.
    m_table->clearSelection();
    if (m_delegate)
        m_delegate->annotationTableViewControllerDidSelectAnnotation(this, annotation);
}

int PVAnnotationTableViewController::popoverHeight() const
{
    // Never below 310, which is also the height of an empty list. The footer row is not counted.
    return std::max(int(m_annotationCount) * kRowHeight + numberOfSections() * kSectionHeight, 310);
}

void PVAnnotationTableViewController::updatePopoverSize()
{
    // The property is on the table only while the size is worked out; setting an invalid QVariant
    // below removes it again.
    m_table->setProperty(kSizingMarker, true);
    m_preferredContentSize = QSize(width(), popoverHeight());
    m_table->setProperty(kSizingMarker, QVariant());
}

void PVAnnotationTableViewController::setCellClass(const QString &cellClass)
{
    // An empty name means the standard cell, so passing it while that one is in use changes
    // nothing and refills nothing.
    const QString chosen = cellClass.isEmpty() ? QStringLiteral("PVAnnotationCell") : cellClass;
    if (chosen == m_cellClass)
        return;
    m_cellClass = chosen;
    fillRows();
}

void PVAnnotationCell::registerClass()
{
    static std::once_flag once;
    // fillRows() calls this on every refill, and the once flag keeps it to a single registration.
    std::call_once(once, [] { PVRegisterClass<PVAnnotationCell, PVAnnotationCell>(QStringLiteral("PVAnnotationCell"), QString()); });
}

void PVAnnotationCell::setAnnotation(QListWidgetItem *row, const PVAnnotationRef &annotation, const QColor &background) const
{
    if (!row || !annotation)
        return;
    row->setText(annotation->infoDescription());
    const QImage image = imageForAnnotation(annotation);
    // A null image gives an empty icon, which also clears one set earlier on the same row.
    row->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    row->setBackground(background);
}

void PVAnnotationTableViewController::showEvent(QShowEvent *event)
{
    PVStatefulTableViewController::showEvent(event);
    // The parent may have changed since construction, and it decides whether a Close button is
    // needed.
    createBarButtonItems();
    reloadData();
}

void PVAnnotationTableViewController::hideEvent(QHideEvent *event)
{
    PVStatefulTableViewController::hideEvent(event);
    // A collection under way is dropped; the next showing collects anew.
    m_queue->cancelAllOperations();
    // reloadData() starts nothing while this is set, so a cancelled collection left here would
    // block the next showing. The rows already held are kept and shown again until fresh ones
    // arrive.
    m_collection.reset();
}

void PVAnnotationTableViewController::keyPressEvent(QKeyEvent *event)
{
    if (m_editing && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        // On a header or the footer the key goes on to the base class. On an annotation row it is
        // used up even if deleteRow() refuses the row.
        if (QListWidgetItem *item = m_table->currentItem(); item && item->data(kAnnotationSectionRole).isValid()) {
            deleteRow(item->data(kAnnotationSectionRole).toInt(), item->data(kAnnotationRowRole).toInt());
            return;
        }
    }
    PVStatefulTableViewController::keyPressEvent(event);
}
