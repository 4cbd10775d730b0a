#pragma once

#include "pdf/Model/PVOutlineParser.h"
#include "pdfreader/Controller/PVContainerViewController.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

class OVOperation;
class OVOperationQueue;
class PVDocument;
class PVOutlineViewController;
class QLineEdit;
class QListWidget;

using PVOutlineElementRef = std::shared_ptr<PVOutlineElement>;

class PVOutlineViewControllerDelegate
{
public:
    virtual ~PVOutlineViewControllerDelegate() = default;
    // True when the entry's action ran.
    virtual bool outlineControllerDidTapAtElement(PVOutlineViewController *controller, const PVOutlineElementRef &element) = 0;
};

// The document's table of contents as an expandable list: one row per visible entry, indented by
// its level, a disclosure triangle for entries with children and the page number at the right. A
// tap runs the entry through the delegate and closes the screen; a search field filters every
// entry by title (case and diacritics ignored, the text taken literally). The outline is parsed off
// the main thread when it was not parsed yet ("Loading..."); expansion and the top row live in the
// document's outline and outlast the screen. Main thread.
// Paints an outline row: the disclosure triangle (turned down when expanded), the title in the
// entry's font over up to the screen's line count, the page number at the right. An app puts its
// own subclass in place through the screen's setCellClass (registered with
// PVRegisterClassWithArguments under "PVOutlineCell", made from the screen).
class PVOutlineCell : public QStyledItemDelegate
{
public:
    explicit PVOutlineCell(PVOutlineViewController *screen);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Registers the framework's cell, once.
    static void registerClass();

protected:
    PVOutlineViewController *screen() const { return m_screen; }

private:
    PVOutlineViewController *m_screen;
};

class PVOutlineViewController : public PVStatefulTableViewController
{
    Q_OBJECT
public:
    PVOutlineViewController(const std::shared_ptr<PVDocument> &document, PVOutlineViewControllerDelegate *delegate, QWidget *parent = nullptr);
    ~PVOutlineViewController() override;

    const std::shared_ptr<PVDocument> &document() const { return m_document; }
    PVOutlineElementRef outline() const { return m_outline; }
    const QList<PVOutlineElementRef> &visibleItems() const { return m_visibleItems; }
    // The rows shown: the filtered entries while a search is active, else the visible ones.
    QList<PVOutlineElementRef> rows() const;
    bool isSearchActive() const;
    QLineEdit *searchBar() const { return m_searchBar; }
    QListWidget *tableView() const { return m_table; }
    quint64 maximumNumberOfLines() const { return m_maximumNumberOfLines; }
    void setMaximumNumberOfLines(quint64 lines) { m_maximumNumberOfLines = lines; }
    double outlineIntentLeftOffset() const { return m_leftOffset; }
    double outlineIndentMultiplier() const { return m_indentMultiplier; }
    bool allowCopy() const { return m_allowCopy; }
    void setAllowCopy(bool allow) { m_allowCopy = allow; }
    bool searchEnabled() const { return m_searchEnabled; }
    void setSearchEnabled(bool enabled);
    bool showPageLabels() const { return m_showPageLabels; }
    void setShowPageLabels(bool show) { m_showPageLabels = show; }
    // The registered class that paints the rows ("PVOutlineCell" when empty or unknown).
    void setCellClass(const QString &cellClass);
    // Whether the last expand or collapse reloaded the whole table (more than 1000 rows changed).
    bool lastChangeReloadedTable() const { return m_lastChangeReloaded; }

    void updateVisibleItems();
    void filterContentForSearchText(const QString &text);
    void reloadTable();
    // Expands or collapses the entry of the row (one with children).
    void toggleRow(int row);
    // A tap on the row's title.
    void selectRow(int row);
    void copyRow(int row);
    int popoverHeight() const;
    // The row's height at the table's width.
    int heightForElement(const PVOutlineElement &element, int width) const;
    // The indentation of an entry and its title font.
    double indentForElement(const PVOutlineElement &element) const { return double(element.level()) * m_indentMultiplier + m_leftOffset; }
    static QFont fontForOutlineElement(const PVOutlineElement &element);
    // "10" for a go-to entry of page index 9; empty for any other action.
    static QString pageLabelText(const PVOutlineElement &element);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void viewWillAppear();
    void viewWillDisappear();
    void outlineDidLoad(const PVOutlineElementRef &outline);
    void updateSearchBarVisibility();
    void updatePopoverSize();
    void closeScreen();
    PVOutlineParser *parser() const;

    std::shared_ptr<PVDocument> m_document;
    PVOutlineViewControllerDelegate *m_delegate = nullptr;
    PVOutlineElementRef m_outline;
    QList<PVOutlineElementRef> m_visibleItems;
    QList<PVOutlineElementRef> m_filteredOutline;
    QLineEdit *m_searchBar = nullptr;
    QListWidget *m_table = nullptr;
    std::unique_ptr<OVOperationQueue> m_queue;
    std::shared_ptr<OVOperation> m_parseOperation;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    quint64 m_maximumNumberOfLines = 4;
    double m_leftOffset = 32;
    double m_indentMultiplier = 15;
    bool m_allowCopy = true;
    bool m_searchEnabled = true;
    bool m_showPageLabels = true;
    bool m_firstDisplay = true;
    bool m_lastChangeReloaded = false;
    QString m_savedSearchText;
};
