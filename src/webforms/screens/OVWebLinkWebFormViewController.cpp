/*
 * Puts a bar of actions above a web page and keeps it in step with the page's navigation.
 * viewDidLoad makes the bar first, because filling and styling it have no visible effect while it
 * is missing, and loads the address last. configureNavigationItems chooses the actions and hands
 * them to setRightBarItems, which swaps them into the bar. Load results arrive in
 * didFinishNavigation and didFailNavigation, which hide or show one shared failure label.
 */
#include "webforms/screens/OVWebLinkWebFormViewController.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "ui/OVKitIcons.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMap>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

OVWebLinkWebFormViewController::OVWebLinkWebFormViewController(QWidget *parent) : OVWebFormViewController(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVWebLinkWebFormViewController"));
}

void OVWebLinkWebFormViewController::viewDidLoad()
{
    OVWebFormViewController::viewDidLoad();
    m_navigationBar = new QToolBar(this);
    m_navigationBar->setObjectName(QStringLiteral("webLinkNavigationBar"));
    m_navigationBar->setMovable(false);
    m_navigationBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The spacer must be the first thing added: setRightBarItems keeps the action at index 0 and
    // removes those after it.
    auto *spacer = new QWidget(m_navigationBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_navigationBar->addWidget(spacer);
    // Index 0 places the bar above whatever the base class has laid out.
    if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
        column->insertWidget(0, m_navigationBar);
    configureNavigationItems();
    updateNavigationButtons();
    customizeAppearance();
    if (url().isValid() && !url().isEmpty())
        loadWithUrl(url());
}

// Made on the first call and reused afterwards, so closeAction is connected once. A button already
// set through setCloseButton is returned as it is, without that connection.
QAction *OVWebLinkWebFormViewController::makeCloseButton()
{
    if (!m_closeButton) {
        m_closeButton = new QAction(OVKitIcons::iconImageWithName(QStringLiteral("closeIcon")), QStringLiteral("closeButton"), this);
        m_closeButton->setObjectName(QStringLiteral("closeButton"));
        connect(m_closeButton, &QAction::triggered, this, &OVWebLinkWebFormViewController::closeAction);
    }
    return m_closeButton;
}

// Popup mode is read here, so a later setPopupMode shows only after another call. Null actions are
// skipped: in popup mode without a home button the bar gets close, forward and back.
void OVWebLinkWebFormViewController::configureNavigationItems()
{
    QList<QAction *> items;
    if (m_popupMode)
        items.append(makeCloseButton());
    for (QAction *item : {forwardButton(), backButton(), homeButton()}) {
        if (item)
            items.append(item);
    }
    setRightBarItems(items);
}

void OVWebLinkWebFormViewController::setRightBarItems(const QList<QAction *> &items)
{
    // Stored even before the bar exists, so rightBarItems answers at any time.
    m_rightBarItems = items;
    if (!m_navigationBar)
        return;
    // This list is a copy, so removing actions from the bar does not shift the indexes of the
    // loop.
    const QList<QAction *> shown = m_navigationBar->actions();
    // The first action is the spacer that pushes the items to the right.
    for (int i = 1; i < shown.size(); ++i)
        m_navigationBar->removeAction(shown.at(i));
    // Items without a drawn icon of the kit take the style's arrows and house.
    const QMap<QString, std::pair<QStyle::StandardPixmap, QString>> fallbacks{
        {QStringLiteral("forwardButton"), {QStyle::SP_ArrowForward, tr("Forward")}},
        {QStringLiteral("backButton"), {QStyle::SP_ArrowBack, tr("Back")}},
        {QStringLiteral("homeButton"), {QStyle::SP_DirHomeIcon, tr("Home")}},
        {QStringLiteral("closeButton"), {QStyle::SP_DialogCloseButton, tr("Close")}},
    };
    // The fallback is looked up by object name. An icon already present is kept, while the tooltip
    // is replaced on each call; items with other names are added unchanged.
    for (QAction *item : items) {
        const auto fallback = fallbacks.find(item->objectName());
        if (fallback != fallbacks.end()) {
            if (item->icon().isNull())
                item->setIcon(style()->standardIcon(fallback->first));
            item->setToolTip(fallback->second);
        }
        m_navigationBar->addAction(item);
    }
}

void OVWebLinkWebFormViewController::closeAction()
{
    dismiss();
}

void OVWebLinkWebFormViewController::dismiss()
{
    // Inside a plain window or a larger screen only this widget hides, and the window around it
    // stays open.
    if (auto *dialog = qobject_cast<QDialog *>(window()); dialog && dialog != static_cast<QWidget *>(this))
        dialog->close();
    else
        hide();
    Q_EMIT dismissed();
}

void OVWebLinkWebFormViewController::customizeAppearance()
{
    OVWebFormViewController::customizeAppearance();
    // Styling may be asked for before viewDidLoad has made the bar; then only the base part
    // applies.
    if (!m_navigationBar)
        return;
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeNavigationBar(m_navigationBar);
}

void OVWebLinkWebFormViewController::didFinishNavigation()
{
    OVWebFormViewController::didFinishNavigation();
    // The label is hidden rather than deleted, so the next failure can reuse it.
    if (m_failureLabel)
        m_failureLabel->hide();
    updateNavigationButtons();
}

void OVWebLinkWebFormViewController::didFailNavigation()
{
    OVWebFormViewController::didFailNavigation();
    // A page that cannot load would otherwise leave an empty page: the crew is told, with the
    // address, and keeps the way back.
    if (!m_failureLabel) {
        m_failureLabel = new QLabel(this);
        m_failureLabel->setObjectName(QStringLiteral("pageFailureLabel"));
        m_failureLabel->setAlignment(Qt::AlignCenter);
        m_failureLabel->setWordWrap(true);
        m_failureLabel->setContentsMargins(24, 24, 24, 24);
        if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
            column->insertWidget(m_navigationBar ? 1 : 0, m_failureLabel);
    }
    // Set on each failure, since the label is reused and the address may have changed.
    m_failureLabel->setText(OVLocalizedString("The page could not be loaded.") + QLatin1Char('\n') + url().toDisplayString());
    m_failureLabel->show();
    updateNavigationButtons();
}
