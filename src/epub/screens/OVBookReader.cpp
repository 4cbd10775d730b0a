/*
 * Opens one ePub book on screen and puts a Confirm button into its bar. The constructor fills a
 * shared configuration and colours it from the current theme; openReader then hands that same
 * object to a new container, so later theme changes reach the reader through it. Placing the
 * button depends on two events, a timer and the container's bookLoaded signal, and both end in
 * setConfirmButtonVisible, which does nothing until the centre's items are in the bar.
 * confirmAction undoes the placement after running the caller's callback.
 */
#include "epub/screens/OVBookReader.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "viewers/screens/OVDocumentViewer.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

QString OVBookReader::highlightsFilePath()
{
    return QDir(OVPathUtilities::orvantaEpubViewerFolderPath()).filePath(QStringLiteral("highlights.sqlite"));
}

// The configuration has to exist before applyThemeColors, which dereferences it without a check.
// No button exists yet, so the recolouring of Confirm that ends that call returns at once.
OVBookReader::OVBookReader()
{
    setObjectName(QStringLiteral("bookReaderEntry"));
    setupConfiguration();
    applyThemeColors();
    m_themeObserver = OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &notification) {
        if (notification.name == OVThemeManager::colorSchemaChangedNotification())
            applyThemeColors();
    });
    // Confirm follows the reader's day or night mode as well as the app theme, so a page mode
    // refresh recolours the button alone.
    OVNotificationCenter::defaultCenter()->addObserver(this, needRefreshPageModeNotification(), [this](const OVNotification &) { customizeConfirmButton(); });
}

BookReaderContainer *OVBookReader::container() const { return m_container; }

// Both callbacks capture this, so they must be gone before the object is.
OVBookReader::~OVBookReader()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this, OVThemeManager::colorSchemaChangedNotification());
    OVNotificationCenter::defaultCenter()->removeObserver(this, needRefreshPageModeNotification());
}

void OVBookReader::setupConfiguration()
{
    m_configuration = std::make_shared<BookReaderConfig>();
    m_configuration->shouldHideNavigationOnTap = false;
    m_configuration->displayTitle = true;
    m_configuration->databaseConfiguration.filePath = highlightsFilePath();
    m_configuration->databaseConfiguration.readOnly = false;
    m_configuration->databaseConfiguration.schemaVersion = 0;
}

void OVBookReader::applyThemeColors()
{
    // A missing theme gives an invalid QColor, which apply then ignores, so the configured colour
    // stays.
    const auto themeColor = [](const char *name) {
        OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
        return theme ? theme->colorForName(QString::fromLatin1(name)) : QColor();
    };
    // A theme without the colour keeps the configuration's own.
    const auto apply = [](QColor &option, const QColor &colour) {
        if (colour.isValid())
            option = colour;
    };
    // The tint is reached through a getter and a setter, so it is changed in a local copy and
    // written back; the other four are plain fields changed in place.
    QColor tint = m_configuration->tintColor();
    apply(tint, themeColor("navigationBarTextColor"));
    m_configuration->setTintColor(tint);
    apply(m_configuration->menuBackgroundColor, themeColor("navigationbarColor"));
    apply(m_configuration->menuTextColor, themeColor("textColor"));
    apply(m_configuration->nightModeBackground, themeColor("tableFolderItemColor"));
    apply(m_configuration->nightModeMenuBackground, themeColor("tableFolderBackgroundColor"));
    customizeConfirmButton();
}

void OVBookReader::customizeConfirmButton()
{
    if (!m_confirmButton)
        return;
    // Confirm stands on the reader's bar, white by day and dark at night whatever the app's
    // theme: its colour comes from the theme of the reader's own mode.
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    OVUITheme *theme = nightMode() ? themes->nightTheme() : themes->dayTheme();
    if (!theme)
        theme = themes->currentTheme();
    if (!theme)
        return;
    theme->customizeConfirmBarButtonItem(m_confirmButton);
    // Emitted by hand so that widgets showing the action refresh themselves with the new look.
    Q_EMIT m_confirmButton->changed();
}

void OVBookReader::openReader(const QString &path, const QString &unzipPath, QWidget *parentController, bool confirmationRequired, bool exportable)
{
    m_bookPath = path;
    m_configuration->allowSharing = exportable;
    // QDir::mkdir makes one level only: the parent of unzipPath must exist already.
    if (!QFileInfo::exists(unzipPath))
        QDir().mkdir(unzipPath);
    // A repeated opening starts with a fresh button. The QPointer turns null on deletion, and
    // deleting null on the first opening does nothing.
    delete m_confirmButton.data();
    m_confirmButton = new QAction(OVLocalizedString("Confirm"), this);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    connect(m_confirmButton, &QAction::triggered, this, &OVBookReader::confirmAction);
    customizeConfirmButton();

    // The container owns its reader object: the entry goes with the reader.
    m_container = new BookReaderContainer(m_configuration, this, path, unzipPath, false);
    // A null parentController fails the cast too and ends in the other branch, where the container
    // becomes a window without a parent and keeps its own size.
    if (auto *navigation = qobject_cast<OVNavigationController *>(parentController)) {
        navigation->pushViewController(m_container, true);
    } else {
        m_container->setParent(parentController ? parentController->window() : nullptr, Qt::Dialog);
        m_container->setWindowModality(Qt::WindowModal);
        if (parentController)
            m_container->resize(parentController->window()->size());
        m_container->show();
    }
    addObservers();
    placeConfirmButtonWhenReady(confirmationRequired);
}

// Confirm goes in once both have come: the delay since the opening, and the centre's own left
// items (they come with the book, which a slow parse brings later).
void OVBookReader::placeConfirmButtonWhenReady(bool required)
{
    // With a book loaded after 400 ms, the signal finds the flag still false and the timer places
    // the button at 1100 ms. With one loaded after 3000 ms, the timer's attempt finds no centre
    // items and the signal places it.
    m_delayPassed = false;
    auto *delay = new OVClockTimer(this);
    connect(delay, &OVClockTimer::timeout, this, [this, delay, required] {
        // The timer is still emitting its own signal here, so it is deleted later, from the event
        // loop.
        delay->deleteLater();
        m_delayPassed = true;
        setConfirmButtonVisible(required);
    });
    delay->start(confirmButtonDelayMs);
    if (m_container) {
        // Queued, so the slot runs from the event loop once the code emitting bookLoaded has
        // returned.
        connect(m_container, &BookReaderContainer::bookLoaded, this, [this, required] {
            if (m_delayPassed)
                setConfirmButtonVisible(required);
        }, Qt::QueuedConnection);
    }
}

void OVBookReader::setConfirmButtonVisible(bool required)
{
    if (m_confirmButton)
        m_confirmButton->setEnabled(required);
    if (!m_container)
        return;
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(m_container);
    QList<QAction *> left = item->leftBarButtonItems();
    // Without the centre's items yet the book is still being read: it comes back then.
    BookReaderCenter *center = m_container->center();
    if (!center || !center->tocBarButton() || !left.contains(center->tocBarButton()))
        return;
    // The contains check lets the timer and the signal both arrive here without adding the button
    // twice. Confirm takes the first place and the back button is hidden while it stands there.
    if (required && m_confirmButton && !left.contains(m_confirmButton)) {
        left.prepend(m_confirmButton);
        item->setLeftBarButtonItems(left);
        item->setHidesBackButton(true);
    } else if (!required) {
        item->setLeftBarButtonItems(left);
        item->setHidesBackButton(false);
    }
}

// The callback comes first, then the bar is restored. A button that is not in the bar leaves the
// back button as it is; otherwise Confirm is taken out, the back button returns, and the disabled
// action can't be triggered again.
void OVBookReader::confirmAction()
{
    if (confirmationAction)
        confirmationAction();
    if (!m_container)
        return;
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(m_container);
    QList<QAction *> left = item->leftBarButtonItems();
    // The button itself, wherever it stands.
    if (left.removeAll(m_confirmButton.data()) == 0)
        return;
    item->setLeftBarButtonItems(left);
    item->setHidesBackButton(false);
    if (m_confirmButton)
        m_confirmButton->setEnabled(false);
}
