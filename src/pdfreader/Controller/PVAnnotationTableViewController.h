#pragma once

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/Helper/PVOrderedDictionary.h"
#include "pdfreader/Controller/PVContainerViewController.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class OVOperation;
class OVOperationQueue;
class PVAnnotationTableViewController;
class PVDocument;
class QAction;
class QListWidget;
class QListWidgetItem;

class PVAnnotationTableViewControllerDelegate
{
public:
    virtual ~PVAnnotationTableViewControllerDelegate() = default;
    virtual void annotationTableViewControllerDidSelectAnnotation(PVAnnotationTableViewController *controller, const PVAnnotationRef &annotation) = 0;
};

// A row of the annotation list: its kind's picture and its description. An app puts its own
// subclass in place through the list's cellClass (registered with PVRegisterClass under
// PVAnnotationCell).
class PVAnnotationCell
{
public:
    virtual ~PVAnnotationCell() = default;
    // The small picture of an annotation's kind; none for kinds without one.
    static QImage imageForAnnotation(const PVAnnotationRef &annotation);
    // Fills the row for the annotation; the description is the annotation's own text, shown as it
    // is.
    virtual void setAnnotation(QListWidgetItem *row, const PVAnnotationRef &annotation, const QColor &background) const;
    // Registers the framework's cell, once.
    static void registerClass();
};

// Every annotation of the document, one section per page that has any ("Page 3"), the highest on
// the page first (at one height the leftmost), each row its kind's picture and its description,
// and one footer with the count. Collected off the main thread ("Loading..." the first time, "No
// Annotations" for none) and again whenever an annotation is added or changed anywhere; a request
// while a collection runs starts none. A tap shows the annotation through the delegate; in editing
// mode an editable row is deleted, and "Clear All" deletes every listed annotation and collects
// once. Main thread.
class PVAnnotationTableViewController : public PVStatefulTableViewController
{
    Q_OBJECT
public:
    using Filter = std::function<bool(const PVAnnotationRef &)>;
    static constexpr int kRowHeight = 44;
    static constexpr int kSectionHeight = 52;

    PVAnnotationTableViewController(const std::shared_ptr<PVDocument> &document, PVAnnotationTableViewControllerDelegate *delegate,
                                    QWidget *parent = nullptr);
    ~PVAnnotationTableViewController() override;

    std::shared_ptr<PVDocument> document() const { return m_document.lock(); }
    void setDocument(const std::shared_ptr<PVDocument> &document);
    PVAnnotationTableViewControllerDelegate *delegate() const { return m_delegate; }

    bool hideLinkAnnotations() const { return m_hideLinkAnnotations; }
    void setHideLinkAnnotations(bool hide) { m_hideLinkAnnotations = hide; }
    // The kinds listed while links are hidden; none: the document's editable kinds.
    const std::optional<QStringList> &visibleAnnotationTypes() const { return m_visibleAnnotationTypes; }
    void setVisibleAnnotationTypes(const std::optional<QStringList> &types) { m_visibleAnnotationTypes = types; }
    void setAnnotationFilter(Filter filter) { m_filter = std::move(filter); }
    quint64 annotationTypes() const;
    // The class rows are made from ("PVAnnotationCell", or a registered subclass of it).
    QString cellClass() const { return m_cellClass; }
    void setCellClass(const QString &cellClass);
    bool isInPopover() const { return m_inPopover; }
    void setInPopover(bool inPopover) override { m_inPopover = inPopover; }
    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor &color) override;

    // Collects the list anew (unless a collection is under way) and shows what is stored.
    void reloadData();
    bool isCollecting() const { return m_collection != nullptr; }
    // Collections started since the list was made (tests).
    int collectionsStarted() const { return m_collectionsStarted; }
    // The annotations of a page to list, in their order.
    QList<PVAnnotationRef> annotationsForPage(quint64 page) const;

    // ---- The sections ----
    int numberOfSections() const { return int(m_annotationsPerPage.count()); }
    quint64 pageForSection(int section) const;
    QList<PVAnnotationRef> annotationsForSection(int section) const;
    PVAnnotationRef annotationForIndexPath(int section, int row) const;
    quint64 annotationCount() const { return m_annotationCount; }
    QString titleForHeaderInSection(int section) const;
    // The last section's count ("1 Annotation", "5 Annotations"); none for the others.
    QString titleForFooterInSection(int section) const;
    int heightForFooterInSection(int section) const;
    bool canEditRow(int section, int row) const;
    // The table's lines: headers, rows and the footer, as shown (tests).
    QStringList rowTexts() const;
    QListWidget *tableView() const { return m_table; }

    QAction *clearAllButton() const { return m_clearAllButton; }
    QAction *editButtonItem() const { return m_editButtonItem; }
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);
    void deleteRow(int section, int row);
    void clearAllAction();
    void selectRow(int section, int row);
    void updateBarButtonItems();
    // The height a popover gives the list: 44 a row and 52 a page, at least 310.
    int popoverHeight() const;
    // The preferred size: the list's width and popoverHeight(). While it is set the table carries
    // the property kSizingMarker, for cells that lay out differently meanwhile.
    void updatePopoverSize();
    static constexpr const char *kSizingMarker = "PVAnnotationTableSizing";
    QSize preferredContentSize() const { return m_preferredContentSize; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void collectionDidFinish(const PVOrderedDictionary<quint64, QList<PVAnnotationRef>> &perPage, quint64 count);
    void fillRows();
    void createBarButtonItems();
    // What to list, copied for a collection off the main thread.
    struct Selection
    {
        bool hideLinkAnnotations = true;
        std::optional<QStringList> visibleAnnotationTypes;
        Filter filter;
        bool lists(const PVAnnotationRef &annotation, const std::shared_ptr<PVDocument> &document) const;
        QList<PVAnnotationRef> annotationsForPage(const std::shared_ptr<PVDocument> &document, quint64 page) const;
    };
    Selection selection() const;
    static void postDeleted(const PVAnnotationRef &annotation, bool withOriginal);

    std::weak_ptr<PVDocument> m_document;
    PVAnnotationTableViewControllerDelegate *m_delegate = nullptr;
    PVOrderedDictionary<quint64, QList<PVAnnotationRef>> m_annotationsPerPage;
    quint64 m_annotationCount = 0;
    std::optional<QStringList> m_visibleAnnotationTypes;
    bool m_hideLinkAnnotations = true;
    Filter m_filter;
    QString m_cellClass = QStringLiteral("PVAnnotationCell");
    QSize m_preferredContentSize;
    QAction *m_clearAllButton = nullptr;
    QAction *m_editButtonItem = nullptr;
    QAction *m_closeButtonItem = nullptr;
    QListWidget *m_table = nullptr;
    std::unique_ptr<OVOperationQueue> m_queue;
    std::shared_ptr<OVOperation> m_collection;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QColor m_tintColor;
    bool m_inPopover = false;
    bool m_editing = false;
    bool m_ignoreReload = false;
    int m_collectionsStarted = 0;
};
