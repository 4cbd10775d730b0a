#pragma once

#include "pdf/PVBookmark.h"
#include "pdfreader/Controller/PVContainerViewController.h"

#include <QList>
#include <QPointer>

#include <memory>

class PVBookmarkViewController;
class PVDocument;
class QAction;
class QListWidget;
class QListWidgetItem;

class PVBookmarkViewControllerDelegate
{
public:
    virtual ~PVBookmarkViewControllerDelegate() = default;
    virtual quint64 currentPageForBookmarkViewController(PVBookmarkViewController *controller) = 0;
    virtual void bookmarkViewControllerDidSelectBookmark(PVBookmarkViewController *controller, const PVBookmark &bookmark) = 0;
};

// The document's bookmarks: one row each ("Page 4" or its name), a tap opens it, the add item
// marks the page shown (disabled while that page has a bookmark), and in editing mode rows are
// renamed, moved and deleted. Every change goes through the document's bookmark parser; the rows
// are a snapshot of its list. Names reach the file when the screen goes. "No Bookmarks" over an
// empty list. Main thread.
class PVBookmarkViewController : public PVStatefulTableViewController
{
    Q_OBJECT
public:
    PVBookmarkViewController(const std::shared_ptr<PVDocument> &document, PVBookmarkViewControllerDelegate *delegate, QWidget *parent = nullptr);
    ~PVBookmarkViewController() override;

    QList<PVBookmark> bookmarks() const { return m_bookmarks; }
    QStringList rowTexts() const;
    QAction *addButtonItem() const { return m_addButtonItem; }
    QAction *editButtonItem() const { return m_editButtonItem; }
    QListWidget *tableView() const { return m_table; }
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);

    void reloadData();
    void updateBookmarkView();
    void addBookmarkAction();
    // The row's own bookmark goes, even when its page has another.
    void deleteRow(int row);
    void moveRow(int from, int to);
    void renameRow(int row, const QString &name);
    void selectRow(int row);
    // The height a popover gives the list: 44 a bookmark, at least 310.
    int popoverHeight() const;
    static QString textForBookmark(const PVBookmark &bookmark);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillRows();

    std::shared_ptr<PVDocument> m_document;
    PVBookmarkViewControllerDelegate *m_delegate = nullptr;
    QList<PVBookmark> m_bookmarks;
    QListWidget *m_table = nullptr;
    QAction *m_addButtonItem = nullptr;
    QAction *m_editButtonItem = nullptr;
    bool m_editing = false;
    bool m_filling = false;
};
