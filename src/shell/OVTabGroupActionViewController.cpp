/*
 * Shows actions as a list and runs the handler of the row that is clicked. The rows are built once
 * in the constructor from m_actions, in the same order, so a row number is also the index of its
 * action. Colours are applied at construction and again on each colour schema notification, until
 * the destructor removes the observer.
 */
#include "shell/OVTabGroupActionViewController.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

OVTabGroupActionViewController::OVTabGroupActionViewController(QWidget *parent)
    : QWidget(parent), m_tableView(new QListWidget(this))
{
    // Must come before the loop below, which makes one row for each entry of m_actions.
    setupActions();
    m_tableView->setIconSize(QSize(26, 26));
    m_tableView->setSpacing(4);
    m_tableView->setFrameShape(QFrame::NoFrame);
    for (const OVCustomTabGroupAction &action : std::as_const(m_actions))
        new QListWidgetItem(action.image, action.title, m_tableView);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    connect(m_tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_tableView->row(item);
        // An action may have no handler; its row then only loses its selection.
        if (row >= 0 && row < m_actions.size() && m_actions.at(row).handler)
            m_actions.at(row).handler();
        m_tableView->clearSelection();
    });
    applyTheme();
    // The callback holds a guarded pointer, so a notification that arrives after the screen is
    // gone does nothing.
    QPointer<OVTabGroupActionViewController> self(this);
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [self](const OVNotification &) {
            if (self)
                self->applyTheme();
        });
}

OVTabGroupActionViewController::~OVTabGroupActionViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

void OVTabGroupActionViewController::setupActions()
{
    m_actions.append(OVCustomTabGroupAction::standardActions());
}

void OVTabGroupActionViewController::applyTheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeTableView(m_tableView, OVUITheme::TableStyleDocument);
    const QColor background = theme->colorForName(QStringLiteral("tableDocumentBackgroundColor"));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    m_tableView->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: %2; } QListWidget::item { padding: 8px; }")
                                   .arg(background.name(), text.name()));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    // A child widget paints its palette's Window colour only when auto fill is on.
    setAutoFillBackground(true);
}
