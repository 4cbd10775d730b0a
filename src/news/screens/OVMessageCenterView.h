#pragma once

#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"
#include "ui/OVTableCell.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class Message;
class NavigationConfigurationViewController;
class OVMessageDataModel;
class OVNavigationController;
class OVTableView;
class QLabel;
class QStackedWidget;
class QToolButton;

// One row of the message centre: the headline (a push message's text, a status message's
// title) in 20 px, bold while the message is new, and below it the kind and the UTC time, all in
// the theme's text colour. Main thread only.
class OVMessageCellView : public OVTableCell
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 96;
    explicit OVMessageCellView(Message *message = nullptr, QWidget *parent = nullptr);

    void setMessage(Message *message);
    Message *message() const { return m_message; }
    QLabel *headlineLabel() const { return m_headline; }
    QLabel *kindLabel() const { return m_kind; }
    QLabel *timeLabel() const { return m_time; }

    static QString headlineText(const Message *message);
    static QString kindText(const Message *message);
    static QString timeText(const Message *message);
    void updateTextColor();

private:
    Message *m_message = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_kind = nullptr;
    QLabel *m_time = nullptr;
};

// The message centre the home screen opens: the stored messages in the model's two sections
// under a bar with Edit/Done, the title "Notifications", delete and close; rows open the message
// viewer (and mark the message read); a swipe removes one message, edit mode several. Without a
// message it shows the empty state. Removal hides and saves on a second-generation server and
// deletes otherwise. The list follows the model live (runs of the synchronisation included) and
// the theme. Creating the centre sets the app-wide table look (clear background, the folder
// separator, the selected-item colour). Main thread only.
class OVMessageCenterView : public QWidget, public OVTableViewDataSource, public OVTableViewDelegate
{
    Q_OBJECT
public:
    explicit OVMessageCenterView(QWidget *parent = nullptr);
    ~OVMessageCenterView() override;

    // Closes the centre; set by the host.
    std::function<void()> dismiss;

    OVMessageDataModel *messageStore() const { return m_messageStore.get(); }
    OVNavigationController *navigationController() const { return m_navigation; }
    OVTableView *tableView() const { return m_table; }
    QWidget *emptyStateView() const { return m_emptyState; }
    QLabel *emptyStateLabel() const { return m_emptyLabel; }
    QLabel *emptyStateIcon() const { return m_emptyIcon; }
    QToolButton *editButton() const { return m_editButton; }
    QToolButton *deleteButton() const { return m_deleteButton; }
    QToolButton *closeButton() const { return m_closeButton; }
    // The navigation bar the centre's items stand in.
    QWidget *barView() const;
    bool isEditing() const { return m_editing; }
    QList<Message *> selection() const { return m_selection; }
    // The message of a row, null for none.
    Message *messageAtIndexPath(const OVIndexPath &indexPath) const;

    void setEditMode(bool editing);
    void deleteSelection();
    void deleteSwipedRow(int section, int row);
    void refreshThemeColors();

    // Table.
    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void willDisplayHeaderView(OVTableView *tableView, QWidget *view, int section) override;
    int heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    OVTableViewRowActionList editActionsForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;

    static void applyTableAppearanceDefaults();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload();
    void updateBarItems();
    void buildEmptyState();
    void applyColors();

    std::unique_ptr<OVMessageDataModel> m_messageStore;
    // The sections as shown: the title and the visible (not hidden) messages.
    QList<QPair<QString, QList<Message *>>> m_sections;
    OVNavigationController *m_navigation = nullptr;
    QWidget *m_page = nullptr;
    QStackedWidget *m_content = nullptr;
    OVTableView *m_table = nullptr;
    QWidget *m_emptyState = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QToolButton *m_editButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    NavigationConfigurationViewController *m_configuration = nullptr;
    bool m_editing = false;
    bool m_appeared = false;
    QList<Message *> m_selection;
    QColor m_tableViewBackgroundColor;
    QColor m_navigationBarColor;
    QColor m_navigationTintColor;
    QColor m_textTintColor;
};
