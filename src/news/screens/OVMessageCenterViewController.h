#pragma once

#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class Message;
class OVFetchedResultsController;
class OVNavigationController;
class OVTableView;
class QAction;
class QLabel;
class QToolButton;

// One row of the table form of the message centre: the text (push) or title (status), bold
// 17 px while new and regular 16 px once read, the kind and the UTC time.
class OVMessageCell : public OVTableCell
{
    Q_OBJECT
public:
    explicit OVMessageCell(QWidget *parent = nullptr);
    QLabel *messageTextLabel() const { return m_messageTextLabel; }
    QLabel *timeLabel() const { return m_timeLabel; }
    QLabel *typeLabel() const { return m_typeLabel; }
    bool isNew() const { return m_isNew; }
    void setIsNew(bool isNew);
    void updateColorScheme();

private:
    QLabel *m_messageTextLabel;
    QLabel *m_timeLabel;
    QLabel *m_typeLabel;
    bool m_isNew = false;
};

// The table form of the message centre over every stored message, in sections by type (push,
// then status), newest first. Its navigation item puts Edit, then Cancel and Delete, on the
// leading side of the bar and Close on the trailing side; the buttons are made when first
// needed. A row opens the message viewer on the screen's navigation controller (the one given,
// else the one that holds the screen) and marks the message read, except a status message the
// last server status still carries (it cannot be deleted either and stays new). Deletion, by
// edit mode or by the row's Delete action, removes the message and saves. No screen presents it
// yet. Main thread only.
class OVMessageCenterViewController : public QWidget,
                                      public OVTableViewDataSource,
                                      public OVTableViewDelegate,
                                      public OVFetchedResultsControllerDelegate
{
    Q_OBJECT
public:
    explicit OVMessageCenterViewController(OVNavigationController *navigationController = nullptr, QWidget *parent = nullptr);
    ~OVMessageCenterViewController() override;

    OVFetchedResultsController *fetchedResultsController();
    OVNavigationController *navigationController() const;
    OVTableView *tableView() const { return m_table; }
    QToolButton *editButton() const { return m_editButton; }
    QToolButton *cancelEditButton() const { return m_cancelEditButton; }
    QToolButton *deleteButton() const { return m_deleteButton; }
    QToolButton *closeButton() const { return m_closeButton; }
    bool isEditing() const { return m_editing; }
    Message *messageAtIndexPath(const OVIndexPath &indexPath);
    static bool isCurrentStatusMessage(const Message *message);

    void editAction();
    void cancelEditAction();
    void deleteAction();
    void closeAction();
    void openMessage(Message *message);
    void markMessageAsRead(Message *message);
    // A move changes nothing.
    bool canMoveRowAtIndexPath(const OVIndexPath &) const { return false; }
    void moveRowAtIndexPath(const OVIndexPath &, const OVIndexPath &) {}

    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    QWidget *viewForHeaderInSection(OVTableView *tableView, int section) override;
    bool canEditRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void commitEditingStyle(OVTableView *tableView, int editingStyle, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void controllerDidChangeContent(OVFetchedResultsController *controller) override;

Q_SIGNALS:
    void dismissed();

private:
    void setupNavigationItems();
    void tintBarIcons();
    void applyTheme();

    QPointer<OVNavigationController> m_navigationController;
    std::unique_ptr<OVFetchedResultsController> m_fetchedResultsController;
    OVTableView *m_table = nullptr;
    QAction *m_editItem = nullptr;
    QAction *m_cancelEditItem = nullptr;
    QAction *m_deleteItem = nullptr;
    QAction *m_closeItem = nullptr;
    QToolButton *m_editButton = nullptr;
    QToolButton *m_cancelEditButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    bool m_editing = false;
};
