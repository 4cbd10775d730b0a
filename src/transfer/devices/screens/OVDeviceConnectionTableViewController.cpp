/*
 * Shows the nearby devices as rows and starts a connection to the one that is tapped. Radio peers
 * are read from the multi-peer handler, and broadcasting devices gather in m_foundDevices as
 * notifications arrive; every 2 s while shown, updateTable merges the two into m_allDevices and
 * reloadData rebuilds the rows from it. A tap goes through selectRow, which records the connecting
 * device and starts the link, and the state and TCP reports clear that record again. Since the
 * rows are thrown away at each rebuild, the connecting state lives in members and not in the
 * widgets.
 */
#include "transfer/devices/screens/OVDeviceConnectionTableViewController.h"

#include "core/OVDeviceLinkNames.h"
#include "core/OVLocalized.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peersession/OVPeerSessionPeerID.h"
#include "preferences/OVPreferences.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUITheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The row icon: a dot with radio waves on both sides, in the row's ink.
QPixmap OVDeviceConnectionTableIcon(const QColor &ink, qreal opacity, qreal ratio)
{
    const QIcon mapped = OVUIUtilities::iconImageWithName(QStringLiteral("dot.radiowaves.left.and.right"));
    // The pixmap has ratio times the pixels but is drawn in units of 28 by 24: at ratio 2 it is 56
    // by 48 pixels, and the centre stays at (14, 12).
    QPixmap pixmap(QSize(28, 24) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    if (!mapped.isNull()) {
        // A template image: its shape in the ink.
        QPixmap shape = mapped.pixmap(QSize(28, 24), ratio);
        QPainter tint(&shape);
        // SourceIn keeps the shape's alpha and replaces its colour, so only the drawn parts take
        // the ink.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shape.rect(), ink);
        tint.end();
        painter.drawPixmap(0, 0, shape);
        return pixmap;
    }
    painter.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(14, 12), 2.6, 2.6);
    painter.setBrush(Qt::NoBrush);
    for (const qreal radius : {6.5, 10.5}) {
        const QRectF arc(14 - radius, 12 - radius, 2 * radius, 2 * radius);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // first arc runs from -45 to 45 degrees on the right, the second from 135 to 225 on the
        // left. The outer radius of 10.5 spans 3.5 to 24.5 across, so it fits the 28 units.
        painter.drawArc(arc, -45 * 16, 90 * 16);
        painter.drawArc(arc, 135 * 16, 90 * 16);
    }
    return pixmap;
}

bool OVDeviceConnectionTableIsDayTheme()
{
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    // No current theme counts as not day, which gives white ink, even if the day theme is null as
    // well.
    return manager->currentTheme() && manager->currentTheme() == manager->dayTheme();
}

}

OVDeviceConnectionTableViewController::OVDeviceConnectionTableViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    if (OVPreferences::sharedInstance()->multiPeerModeEnabled()) {
        OVMultiPeerHandler *handler = OVMultiPeerHandler::shared();
        handler->startBrowsingForPeers();
        handler->clearFoundedPeerDict();
    }
    setupTableView();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addMainQueueObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { customizeAppearance(); });
    center->addMainQueueObserver(this, OVDeviceLinkNames::newUDPMessageNotification(),
                                 [this](const OVNotification &n) { newUDPMessageNotification(n); });
    center->addMainQueueObserver(this, OVDeviceLinkNames::peerSessionDidChangeStateNotification(),
                                 [this](const OVNotification &n) { receivePeerChangeStateNotification(n); });
    // A TCP connection attempt ends with the connection made, lost or never made.
    center->addMainQueueObserver(this, OVDeviceLinkNames::tcpDidConnectNotification(), [this](const OVNotification &) { endTCPConnecting(); });
    center->addMainQueueObserver(this, OVDeviceLinkNames::tcpLostConnectionNotification(),
                                 [this](const OVNotification &) { endTCPConnecting(); });
    // Queued, so the rows are rebuilt from this thread's event loop and not inside the manager's
    // own emission.
    connect(OVDeviceConnectionManager::shared(), &OVDeviceConnectionManager::sessionConnectionChanged, this,
            [this](bool hasSession) {
                if (!hasSession)
                    endTCPConnecting();
            },
            Qt::QueuedConnection);
    m_timer = new QTimer(this);
    // The timer is started by showEvent, so its first merge comes 2 s after the list appears;
    // unless updateTable is called directly, the searching message stands until then.
    m_timer->setInterval(2000);
    connect(m_timer, &QTimer::timeout, this, &OVDeviceConnectionTableViewController::updateTable);
}

OVDeviceConnectionTableViewController::~OVDeviceConnectionTableViewController()
{
    // Drops the observers, whose lambdas hold this.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVDeviceConnectionTableViewController::setupTableView()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QListWidget(this);
    m_tableView->setObjectName(QStringLiteral("deviceTable"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(m_tableView);
    connect(m_tableView, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { selectRow(m_tableView->row(item)); });
    customizeAppearance();
    reloadData();
}

void OVDeviceConnectionTableViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void OVDeviceConnectionTableViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    OVMultiPeerHandler::shared()->stopBrowsingForPeers();
    // The rows stop refreshing while hidden, but the UDP observer stays, so m_foundDevices still
    // gathers reports.
    m_timer->stop();
}

void OVDeviceConnectionTableViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The label lies over the table outside the layout, so no layout moves it and it has to copy
    // the table's geometry here.
    if (m_messageLabel)
        m_messageLabel->setGeometry(m_tableView->geometry());
}

QList<QPair<QString, InterDevice>> OVDeviceConnectionTableViewController::sortedDevices() const
{
    return OVFoundDevices::sortedByName(m_allDevices);
}

void OVDeviceConnectionTableViewController::updateTable()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QDateTime now = OVClock::now();
    QMap<QString, InterDevice> multipeer;
    if (preferences->multiPeerModeEnabled()) {
        const QMap<QString, OVPeerSessionPeerID> found = OVMultiPeerHandler::shared()->foundedPeerDict();
        // Radio peers bring no time of their own: each tick lists afresh those the handler holds
        // now and stamps them with the present time, while UDP devices stay from tick to tick
        // until removeExpiredUDPDevices drops them.
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            multipeer.insert(it.key(), InterDevice{InterDeviceType::multipeer, now, QVariant::fromValue(it.value()),
                                                   it.value().displayName()});
    }
    if (preferences->tcpModeEnabled())
        m_foundDevices.removeExpiredUDPDevices(now);
    m_allDevices = OVFoundDevices::merged(multipeer, m_foundDevices.udpDevices(), preferences->multiPeerModeEnabled(),
                                          preferences->tcpModeEnabled());
    reloadData();
}

QColor OVDeviceConnectionTableViewController::titleColor() const
{
    return OVDeviceConnectionTableIsDayTheme() ? QColor(Qt::black) : QColor(Qt::white);
}

// Rebuilds all rows, on each tick and on each change of the connecting state. The row order is
// that of sortedDevices, and selectRow relies on this to turn a row number into a device.
void OVDeviceConnectionTableViewController::reloadData()
{
    m_tableView->clear();
    const QList<QPair<QString, InterDevice>> devices = sortedDevices();
    if (devices.isEmpty()) {
        showMessage(OVLocalizedString("No device found yet. Looking for devices..."));
        return;
    }
    if (m_messageLabel) {
        // deleteLater leaves the label alive until the event loop runs, so it is hidden first;
        // clearing the pointer keeps resizeEvent and customizeAppearance away from it.
        m_messageLabel->hide();
        m_messageLabel->deleteLater();
        m_messageLabel = nullptr;
    }
    const bool day = OVDeviceConnectionTableIsDayTheme();
    const bool connecting = m_connectingPeerDisplayName.has_value();
    for (const auto &[key, device] : devices) {
        auto *item = new QListWidgetItem(m_tableView);
        // The row is recognised by its display name, the value receivePeerChangeStateNotification
        // compares as well. With A, B and C listed and B connecting, B gets full ink and a
        // spinner, the icons of A and C drop to 0.4 opacity with grey titles, and no row can be
        // selected.
        const bool isConnectingRow = connecting && *m_connectingPeerDisplayName == device.displayName;
        const bool dimmed = connecting && !isConnectingRow;
        item->setFlags(connecting ? Qt::NoItemFlags : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        auto *cell = new QWidget;
        cell->setObjectName(QStringLiteral("UDPMessageItemCell"));
        cell->setAttribute(Qt::WA_TranslucentBackground);
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(12, 8, 12, 8);
        auto *icon = new QLabel(cell);
        icon->setObjectName(QStringLiteral("icon"));
        icon->setPixmap(OVDeviceConnectionTableIcon(titleColor(), dimmed ? 0.4 : 1.0, devicePixelRatioF()));
        icon->setProperty("ovAlpha", dimmed ? 0.4 : 1.0);
        auto *title = new QLabel(cell);
        title->setObjectName(QStringLiteral("title"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setText(device.displayName);
        const QColor color = dimmed ? (day ? QColor(Qt::gray) : QColor(Qt::darkGray)) : titleColor();
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, color);
        title->setPalette(palette);
        // The app's style sheet would win over the palette.
        title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
        row->addWidget(icon);
        row->addWidget(title, 1);
        if (isConnectingRow) {
            auto *spinner = new OVActivityIndicator(OVActivityIndicator::Style::Medium, cell);
            spinner->setObjectName(QStringLiteral("accessory"));
            spinner->setColor(titleColor());
            spinner->startAnimating();
            row->addWidget(spinner);
        }
        // The height is what the cell asks for but at least 60: a cell asking for 40 gets 60, one
        // asking for 76 keeps 76.
        item->setSizeHint(QSize(0, qMax(60, cell->sizeHint().height())));
        m_tableView->setItemWidget(item, cell);
    }
}

void OVDeviceConnectionTableViewController::showMessage(const QString &text)
{
    if (m_messageLabel) {
        m_messageLabel->hide();
        m_messageLabel->deleteLater();
    }
    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setText(text);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // It stands over the empty list on purpose.
    m_messageLabel->setProperty("ovOverlay", true);
    m_messageLabel->setGeometry(m_tableView->geometry());
    // A child made after its parent is on screen stays hidden until it is shown.
    m_messageLabel->show();
    customizeAppearance();
}

void OVDeviceConnectionTableViewController::customizeAppearance()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor background = theme ? theme->colorForName(QStringLiteral("popoverMenuColor")) : QColor();
    QPalette palette = m_tableView->palette();
    if (background.isValid()) {
        palette.setColor(QPalette::Base, background);
        palette.setColor(QPalette::Window, background);
    }
    m_tableView->setPalette(palette);
    m_tableView->setAutoFillBackground(true);
    m_tableView->viewport()->setPalette(palette);
    if (m_messageLabel) {
        QPalette labelPalette = m_messageLabel->palette();
        labelPalette.setColor(QPalette::WindowText, titleColor());
        m_messageLabel->setPalette(labelPalette);
        m_messageLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(titleColor().name()));
    }
    // reloadData shows its message only when there are no devices, and showMessage calls back
    // here, so this check ends that circle. With devices, the rows carry their own colours and
    // have to be rebuilt for a new theme.
    if (!m_allDevices.isEmpty())
        reloadData();
}

void OVDeviceConnectionTableViewController::newUDPMessageNotification(const OVNotification &notification)
{
    const QVariant address = notification.userInfo.value(QStringLiteral("address"));
    const QVariant name = notification.userInfo.value(QStringLiteral("deviceName"));
    // A missing key yields an invalid QVariant, which fails the type test like any value that is
    // no string, so the report is dropped. An accepted device appears with the next updateTable,
    // not at once.
    if (address.typeId() != QMetaType::QString || name.typeId() != QMetaType::QString)
        return;
    m_foundDevices.reportUDPDevice(address.toString(), name.toString(), OVClock::now());
}

void OVDeviceConnectionTableViewController::selectRow(int row)
{
    // One attempt at a time: while one runs, a further tap only loses its selection.
    if (m_connectingPeerDisplayName) {
        m_tableView->clearSelection();
        return;
    }
    const QList<QPair<QString, InterDevice>> devices = sortedDevices();
    if (row < 0 || row >= devices.size())
        return;
    // These names refer into the local devices list, so they stay valid through reloadData, which
    // throws the rows away.
    const auto &[key, device] = devices.at(row);
    m_connectingPeerKey = key;
    m_connectingPeerDisplayName = device.displayName;
    m_connectingOverTCP = false;
    reloadData();
    if (device.type == InterDeviceType::udp && device.address.typeId() == QMetaType::QString) {
        // Set before the call, because endTCPConnecting ignores reports while this is false.
        m_connectingOverTCP = true;
        OVDeviceConnectionManager::shared()->connectTCPClient(device.address.toString());
    } else if (device.type == InterDeviceType::multipeer && device.address.canConvert<OVPeerSessionPeerID>()) {
        OVMultiPeerHandler::shared()->invitePeer(device.address.value<OVPeerSessionPeerID>());
    }
    m_tableView->clearSelection();
}

void OVDeviceConnectionTableViewController::receivePeerChangeStateNotification(const OVNotification &notification)
{
    const QVariant peer = notification.userInfo.value(QStringLiteral("peerID"));
    const QVariant state = notification.userInfo.value(QStringLiteral("state"));
    if (!peer.canConvert<OVPeerSessionPeerID>() || peer.typeId() != qMetaTypeId<OVPeerSessionPeerID>() || !state.isValid())
        return;
    bool ok = false;
    const int value = state.toInt(&ok);
    // Only the values 0 and 2 end the attempt; with 1, or with a state that is no number, the row
    // keeps spinning.
    if (!ok || (value != 0 && value != 2))
        return;
    if (m_connectingPeerDisplayName && *m_connectingPeerDisplayName == peer.value<OVPeerSessionPeerID>().displayName()) {
        m_connectingPeerKey.reset();
        m_connectingPeerDisplayName.reset();
        QPointer<OVDeviceConnectionTableViewController> self = this;
        // The record is cleared at once but the rows are rebuilt on the next turn of the event
        // loop; the new rows then find no connecting device and are enabled again.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->reloadData();
        });
    }
}

void OVDeviceConnectionTableViewController::endTCPConnecting()
{
    // A TCP report must not end a radio invitation that is under way, hence the flag. More than
    // one report can follow an attempt: the first clears the record and later ones stop here.
    if (!m_connectingOverTCP || !m_connectingPeerDisplayName)
        return;
    m_connectingOverTCP = false;
    m_connectingPeerKey.reset();
    m_connectingPeerDisplayName.reset();
    reloadData();
}
