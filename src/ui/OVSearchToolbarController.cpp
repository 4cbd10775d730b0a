/*
 * Lays out a search field with previous, next and cancel buttons and forwards what the user does
 * to a delegate, doing no searching itself. Clicks and edits arrive through signals, while focus
 * changes arrive through an event filter on the field. Colours are applied once during
 * construction and again on each colour scheme notification. Without a delegate the events are
 * dropped.
 */
#include "ui/OVSearchToolbarController.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVSearchBar.h"
#include "ui/OVSearchToolbarDelegate.h"
#include "ui/OVThemeManager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

OVSearchToolbarController::OVSearchToolbarController(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(8);
    m_searchBar = new OVSearchBar(this);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_prevButton = new QPushButton(QStringLiteral("‹"), this);
    m_prevButton->setObjectName(QStringLiteral("prevButton"));
    m_nextButton = new QPushButton(QStringLiteral("›"), this);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // The stretch of 1 gives the field the spare width, while the buttons keep their preferred
    // size.
    layout->addWidget(m_searchBar, 1);
    layout->addWidget(m_prevButton);
    layout->addWidget(m_nextButton);
    layout->addWidget(m_cancelButton);
    // A plain child widget does not paint its palette's window colour by default; without this the
    // background set in updateColorScheme() would not show.
    setAutoFillBackground(true);

    connect(m_prevButton, &QPushButton::clicked, this, &OVSearchToolbarController::prevButtonAction);
    connect(m_nextButton, &QPushButton::clicked, this, &OVSearchToolbarController::nextButtonAction);
    connect(m_cancelButton, &QPushButton::clicked, this, &OVSearchToolbarController::cancelButtonAction);
    // User edits only (typing, the clear button), as a search bar reports them.
    connect(m_searchBar, &QLineEdit::textEdited, this, &OVSearchToolbarController::searchBarTextDidChange);
    // QLineEdit has no signal for gaining focus, so its focus events are watched directly.
    m_searchBar->installEventFilter(this);

    // Needs the field and buttons to exist already, and is called here because the notification
    // only reports later changes.
    updateColorScheme();
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
}

OVSearchToolbarController::~OVSearchToolbarController()
{
    // The handler captures this and must not be called after the toolbar is gone.
    if (m_observerToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

void OVSearchToolbarController::prevButtonAction()
{
    if (m_delegate)
        m_delegate->searchToolbarPreviousTapped(this);
}

void OVSearchToolbarController::nextButtonAction()
{
    if (m_delegate)
        m_delegate->searchToolbarNextTapped(this);
}

// Only reports the tap; the text, the focus and the toolbar's visibility stay as they are.
void OVSearchToolbarController::cancelButtonAction()
{
    if (m_delegate)
        m_delegate->searchToolbarCancelTapped(this);
}

void OVSearchToolbarController::searchBarTextDidBeginEditing()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeSearchBar(m_searchBar);
    if (m_delegate)
        m_delegate->searchToolbarDidBeginEditing(this);
}

// Text set from code with setText() does not arrive here, so a delegate can fill the field without
// being told of its own change.
void OVSearchToolbarController::searchBarTextDidChange(const QString &text)
{
    if (m_delegate)
        m_delegate->searchToolbarTextDidChange(this, text);
}

// Focus is also lost when the window is deactivated or a context menu opens, so one search can
// bring several begin and end reports. A click on a button that takes focus sends this before the
// button's own report.
void OVSearchToolbarController::searchBarTextDidEndEditing()
{
    if (m_delegate)
        m_delegate->searchToolbarDidEndEditing(this);
}

bool OVSearchToolbarController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchBar) {
        if (event->type() == QEvent::FocusIn)
            searchBarTextDidBeginEditing();
        else if (event->type() == QEvent::FocusOut)
            searchBarTextDidEndEditing();
    }
    // Focus events are passed on, so the field still handles them itself, after the delegate has
    // been told.
    return QWidget::eventFilter(watched, event);
}

void OVSearchToolbarController::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    theme->customizeSearchBar(m_searchBar);
    theme->customizeButton(m_prevButton);
    theme->customizeButton(m_nextButton);
    theme->customizeButton(m_cancelButton);
    // Read after customizeView() so that changes it made to the palette are kept and only the
    // window colour is replaced, and only if the theme has a valid one.
    QPalette palette = this->palette();
    const QColor background = theme->colorForName(QStringLiteral("searchBarBackgroundColor"));
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        setPalette(palette);
    }
}
