#pragma once

#include "shell/OVCustomTabGroupAction.h"

#include <QWidget>

class QListWidget;

// The screen of the "Actions" tab: one row per app-wide action; choosing a row runs it.
class OVTabGroupActionViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVTabGroupActionViewController(QWidget *parent = nullptr);
    ~OVTabGroupActionViewController() override;

    QList<OVCustomTabGroupAction> actions() const { return m_actions; }
    QListWidget *tableView() const { return m_tableView; }
    void setupActions();
    void applyTheme();

private:
    QList<OVCustomTabGroupAction> m_actions;
    QListWidget *m_tableView;
    int m_observerToken = 0;
};
