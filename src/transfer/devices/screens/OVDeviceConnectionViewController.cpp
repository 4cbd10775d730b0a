/*
 * Hosts the device list in a closable sheet and replaces it with a success report once a link is
 * up. The constructor builds the parts, embeds the list and, in TCP mode, starts the UDP
 * connection; showFrom then puts the screen in its sheet. Reports from the radio session or TCP
 * lead to showConnectionEstablished, which removes the list and dismisses the sheet after a
 * second, while an ended connection request only changes the text above the list. Closing by hand
 * goes through closeAction, which also starts broadcasting in TCP mode when no TCP connection
 * exists.
 */
#include "transfer/devices/screens/OVDeviceConnectionViewController.h"

#include "core/OVDeviceLinkNames.h"
#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "transfer/devices/screens/OVDeviceConnectionTableViewController.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVKitIcons.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUITheme.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

OVDeviceConnectionViewController::OVDeviceConnectionViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setWindowTitle(OVLocalizedString("Connection"));
    setObjectName(QStringLiteral("deviceConnectionScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    m_reportLabel = new QLabel(this);
    m_reportLabel->setObjectName(QStringLiteral("reportLabel"));
    m_reportLabel->setTextFormat(Qt::PlainText);
    m_reportLabel->setAlignment(Qt::AlignCenter);
    m_commentLabel = new QLabel(this);
    m_commentLabel->setObjectName(QStringLiteral("commentLabel"));
    m_commentLabel->setTextFormat(Qt::PlainText);
    m_activityIndicator = new OVActivityIndicator(OVActivityIndicator::Style::Medium, this);
    m_activityIndicator->setObjectName(QStringLiteral("activityIndicator"));
    auto *header = new QHBoxLayout;
    header->addWidget(m_commentLabel, 1);
    header->addWidget(m_activityIndicator, 0);
    m_udpTableView = new QWidget(this);
    m_udpTableView->setObjectName(QStringLiteral("udpTableView"));
    m_wifiSettingsButton = new QPushButton(this);
    m_wifiSettingsButton->setObjectName(QStringLiteral("wifiSettingsButton"));
    m_wifiSettingsButton->setFlat(true);
    connect(m_wifiSettingsButton, &QPushButton::clicked, this, &OVDeviceConnectionViewController::wifiSettingsButtonAction);
    layout->addWidget(m_reportLabel);
    layout->addLayout(header);
    layout->addWidget(m_udpTableView, 1);
    layout->addWidget(m_wifiSettingsButton, 0, Qt::AlignHCenter);

    // The list comes before startUDPConnection because its constructor registers the observer for
    // UDP messages; the first reports then find it listening.
    embedDeviceTable();
    m_reportLabel->setText(QString());
    m_reportLabel->hide();
    m_activityIndicator->startAnimating();
    if (OVPreferences::sharedInstance()->tcpModeEnabled())
        OVDeviceConnectionManager::shared()->startUDPConnection(OVDeviceTransferSettings::current().udpPort, true);
    updateColorScheme();
    m_commentLabel->setText(OVLocalizedString("Select device:"));
    m_wifiSettingsButton->setText(OVLocalizedString("Open Settings"));

    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addMainQueueObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
    center->addMainQueueObserver(this, OVDeviceLinkNames::tcpDidConnectNotification(),
                                 [this](const OVNotification &n) { didTCPConnectionNotification(n); });
    center->addMainQueueObserver(this, OVDeviceLinkNames::peerSessionDidChangeStateNotification(),
                                 [this](const OVNotification &n) { receivePeerChangeStateNotification(n); });
    connect(OVDeviceConnectionManager::shared(), &OVDeviceConnectionManager::ownConnectionRequestEnded, this,
            &OVDeviceConnectionViewController::showConnectionRequestEnded, Qt::QueuedConnection);
}

OVDeviceConnectionViewController::~OVDeviceConnectionViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVDeviceConnectionViewController::embedDeviceTable()
{
    // The list is made once; a second call would put another into the same container.
    if (m_udpTableViewController)
        return;
    m_udpTableViewController = new OVDeviceConnectionTableViewController;
    OVUIUtilities::addControllerAsChild(m_udpTableViewController, this, m_udpTableView);
}

QDialog *OVDeviceConnectionViewController::showFrom(QWidget *presentingViewController)
{
    OV_ASSERT_MAIN_THREAD();
    // The bar's one right button closes the sheet the screen's own way.
    OVNavigationController *navigation = nullptr;
    m_sheet = OVUIUtilities::showControllerAsClosableSheet(this, presentingViewController, QSize(450, 350),
                                                           [this] { closeAction(); }, &navigation);
    // The navigation controller is known only from here on, so the constructor's updateColorScheme
    // could not colour the bar and it runs again below. The icon set next stays where that call
    // finds no theme, icon or colour.
    m_navigationController = navigation;
    m_navigationController->doneButton()->setIcon(OVUIUtilities::closeIcon());
    updateColorScheme();
    return m_sheet;
}

void OVDeviceConnectionViewController::closeAction()
{
    OVMultiPeerHandler::shared()->stopBrowsingForPeers();
    if (OVPreferences::sharedInstance()->tcpModeEnabled() && !OVDeviceConnectionManager::shared()->isTCPConnected()) {
        // The timer's context is the manager and not this screen, so the call still runs after the
        // sheet is gone, on the manager's thread. Whether a TCP connection exists is decided at
        // the moment of closing, not when the timer fires.
        QTimer::singleShot(0, OVDeviceConnectionManager::shared(),
                           [] { OVDeviceConnectionManager::shared()->startSendingBroadcastMessagesAndCreateTCPServer(); });
    }
    dismiss();
}

// Only closes the sheet. The delayed close after a connection comes straight here, past
// closeAction, so it starts no broadcast.
void OVDeviceConnectionViewController::dismiss()
{
    OVUIUtilities::closeSheetOf(this, m_sheet, m_navigationController);
}

void OVDeviceConnectionViewController::wifiSettingsButtonAction()
{
    OVUIUtilities::openSettings();
}

void OVDeviceConnectionViewController::receivePeerChangeStateNotification(const OVNotification &)
{
    // The report's own content is not used. What counts is whether a peer is connected now, so a
    // report that leaves none connected changes nothing; the empty name gives the plain
    // "Connected" text.
    if (!OVMultiPeerHandler::shared()->connectedPeersDict().isEmpty())
        showConnectionEstablished(QString());
}

void OVDeviceConnectionViewController::didTCPConnectionNotification(const OVNotification &notification)
{
    OVProtocolMessageHandlerImpl *handler = OVDeviceConnectionManager::shared()->protocolMessageHandler();
    // An open TCP connection alone is not enough: unless the protocol handler says it is accepted,
    // the list stays.
    if (!handler || !handler->connectionAccepted())
        return;
    showConnectionEstablished(notification.userInfo.isEmpty()
                                  ? QString()
                                  : notification.userInfo.value(QStringLiteral("DeviceName")).toString());
}

void OVDeviceConnectionViewController::showConnectionEstablished(const QString &deviceName)
{
    // With the name "Tablet 2" the label reads "Connected to Tablet 2"; a missing DeviceName
    // arrives here as an empty string and gives "Connected".
    m_reportLabel->setText(deviceName.isEmpty() ? OVLocalizedString("Connected")
                                                : OVLocalizedString("Connected to ") + deviceName);
    m_reportLabel->show();
    m_udpTableView->hide();
    if (m_udpTableViewController) {
        m_udpTableViewController->hide();
        // Deleted by the event loop and not at once, since the list observes the same
        // notifications; the null pointer keeps a second call from touching it.
        m_udpTableViewController->deleteLater();
        m_udpTableViewController = nullptr;
    }
    m_activityIndicator->stopAnimating();
    m_activityIndicator->hide();
    m_wifiSettingsButton->hide();
    m_commentLabel->hide();
    if (m_connectionEstablish)
        m_connectionEstablish(true);
    // A second report repeats the texts and the callback but must not start a second closing
    // timer.
    if (m_dismissScheduled)
        return;
    m_dismissScheduled = true;
    QPointer<OVDeviceConnectionViewController> self = this;
    QTimer::singleShot(1000, this, [self] {
        if (self)
            self->dismiss();
    });
}

// Once the dismissal is scheduled a connection is up, and a late report must not overwrite its
// text during the last second.
void OVDeviceConnectionViewController::showConnectionRequestEnded(const QString &report)
{
    // Said above the list, which stays: the user may pick the device again, or another.
    if (m_dismissScheduled)
        return;
    m_reportLabel->setText(OVLocalizedString(report));
    m_reportLabel->show();
}

void OVDeviceConnectionViewController::updateColorScheme()
{
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    OVUITheme *theme = manager->currentTheme();
    // Without a theme nothing changes. Past this check the current theme is not null, so the
    // comparison with dayTheme below cannot match on two nulls.
    if (!theme)
        return;
    if (m_navigationController) {
        m_navigationController->applyTheme();
        // The close icon is a template: drawn in the bar's text colour.
        QToolButton *close = m_navigationController->doneButton();
        const QColor barInk = theme->colorForName(QStringLiteral("navigationBarTextColor"));
        QIcon closeIcon = OVUIUtilities::iconImageWithName(QStringLiteral("closeIcon"));
        // The second icon source is asked only when the first has none. If both fail, or the bar
        // colour is invalid, the button keeps the icon it has.
        if (closeIcon.isNull())
            closeIcon = OVKitIcons::iconImageWithName(QStringLiteral("closeIcon"));
        if (!closeIcon.isNull() && barInk.isValid()) {
            QPixmap shape = closeIcon.pixmap(QSize(22, 22), devicePixelRatioF());
            QPainter tint(&shape);
            // SourceIn recolours the icon's own shape and leaves its transparent parts clear.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(shape.rect(), barInk);
            tint.end();
            close->setIcon(QIcon(shape));
        }
    }
    theme->customizeView(this);
    theme->customizeLabel(m_reportLabel);
    theme->customizeLabel(m_commentLabel);
    const QColor background = theme->colorForName(QStringLiteral("newsTickerBackgroundColor"));
    // A child widget does not fill its background from the palette unless this is set, so the
    // colour below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    if (background.isValid())
        palette.setColor(QPalette::Window, background);
    setPalette(palette);
    const bool day = manager->currentTheme() == manager->dayTheme();
    const QColor ink = day ? QColor(Qt::black) : QColor(Qt::white);
    m_activityIndicator->setColor(ink);
    if (background.isValid())
        m_activityIndicator->setBackgroundColor(background);
    QPalette buttonPalette = m_wifiSettingsButton->palette();
    buttonPalette.setColor(QPalette::ButtonText, ink);
    m_wifiSettingsButton->setPalette(buttonPalette);
    // The ink is given as a style sheet as well, since an app-wide style sheet would win over the
    // palette.
    m_wifiSettingsButton->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
}
