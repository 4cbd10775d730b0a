#include "store/screens/OVPeerStoreBriefingTransferPeersTableViewController.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/peerstore/OVPeerStore.h"
#include "store/OVPeerStoreManager.h"
#include "store/screens/OVPeerStorePeerRows.h"
#include "store/transfers/OVPeerStoreBriefingTransferManager.h"
#include "ui/OVKitIcons.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool OVBriefingTransferPeersSame(const QList<OVPeerStorePeer> &first, const QList<OVPeerStorePeer> &second)
{
    if (first.size() != second.size())
        return false;
    for (int i = 0; i < first.size(); ++i) {
        const OVPeerStorePeer &a = first.at(i);
        const OVPeerStorePeer &b = second.at(i);
        if (a.peerKey != b.peerKey || a.address != b.address || a.deviceName != b.deviceName)
            return false;
    }
    return true;
}

// The row's disclosure mark, drawn in the text colour of the theme.
QPixmap OVBriefingTransferPeersChevron(const QColor &ink, qreal devicePixelRatio)
{
    const QSize size(10, 16);
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath path;
    path.moveTo(2, 2);
    path.lineTo(8, 8);
    path.lineTo(2, 14);
    painter.drawPath(path);
    return pixmap;
}

} // namespace

OVPeerStoreBriefingTransferPeersTableViewController::OVPeerStoreBriefingTransferPeersTableViewController(QWidget *parent)
    : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("briefingTransferPeers"));
    setWindowTitle(OVLocalizedString("Transfer active briefing to"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setupTableView();
    customizeAppearance();
    m_transferManager = OVPeerStoreBriefingTransferManager::current();
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { customizeAppearance(); });
    m_startTimer = new OVClockTimer(this);
    connect(m_startTimer, &OVClockTimer::timeout, this, &OVPeerStoreBriefingTransferPeersTableViewController::startObservingPeers);
    m_startTimer->start(observingDelayMilliseconds);
}

OVPeerStoreBriefingTransferPeersTableViewController::~OVPeerStoreBriefingTransferPeersTableViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVPeerStoreBriefingTransferPeersTableViewController::setupTableView()
{
    m_tableView = OVPeerStorePeerRows::createTable(this, QStringLiteral("transferPeersTable"), QAbstractItemView::SingleSelection);
    connect(m_tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { didSelectRow(m_tableView->row(item)); });
}

void OVPeerStoreBriefingTransferPeersTableViewController::startObservingPeers()
{
    m_observer.reset();
    OVPeerStore *store = OVPeerStoreManager::shared()->peerStore();
    if (!store) {
        OVLog::info(QStringLiteral("PeerStore is not initialized yet; no devices to transfer the briefing to"));
        return;
    }
    QPointer<OVPeerStoreBriefingTransferPeersTableViewController> self(this);
    m_observer = store->observePresence(this, [self](const OVPeerStorePresenceGraph &graph) {
        if (self)
            self->presenceDidChange(graph);
    });
}

void OVPeerStoreBriefingTransferPeersTableViewController::presenceDidChange(const OVPeerStorePresenceGraph &graph)
{
    const QList<OVPeerStorePeer> previous = m_peerStorePeers;
    m_peerStorePeers = OVPeerStorePeerRows::distinctRemotePeers(graph);
    if (OVBriefingTransferPeersSame(previous, m_peerStorePeers))
        return;
    QPointer<OVPeerStoreBriefingTransferPeersTableViewController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            if (self->m_peerStorePeers.isEmpty())
                self->dismiss();
            else
                self->customizeAppearance();
        },
        Qt::QueuedConnection);
}

void OVPeerStoreBriefingTransferPeersTableViewController::didSelectRow(int row)
{
    if (row < 0 || row >= m_peerStorePeers.size())
        return;
    const OVPeerStorePeer peer = m_peerStorePeers.at(row);
    const QPointer<OVPeerStoreBriefingTransferManager> manager = m_transferManager;
    m_tableView->clearSelection();
    // The sheet goes first: the hand-over's overlay and its closing message belong on the window
    // under it, not on the sheet that closes as the briefing goes.
    dismiss();
    if (manager)
        manager->sendBriefingToPeer(peer);
}

void OVPeerStoreBriefingTransferPeersTableViewController::presentForTransfer(OVPeerStoreBriefingTransferManager *manager, QWidget *from)
{
    auto *picker = new OVPeerStoreBriefingTransferPeersTableViewController;
    picker->setTransferManager(manager);
    if (!picker->showFrom(from))
        delete picker;
}

QDialog *OVPeerStoreBriefingTransferPeersTableViewController::showFrom(QWidget *presentingViewController)
{
    OV_ASSERT_MAIN_THREAD();
    OVNavigationController *navigation = nullptr;
    m_sheet = OVUIUtilities::showControllerAsClosableSheet(this, presentingViewController, QSize(450, 350),
                                                           [this] { closeAction(); }, &navigation);
    m_navigationController = navigation;
    customizeAppearance();
    return m_sheet;
}

void OVPeerStoreBriefingTransferPeersTableViewController::closeAction()
{
    dismiss();
}

void OVPeerStoreBriefingTransferPeersTableViewController::dismiss()
{
    OVUIUtilities::closeSheetOf(this, m_sheet, m_navigationController);
    Q_EMIT dismissed();
}

void OVPeerStoreBriefingTransferPeersTableViewController::customizeAppearance()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor background = theme ? theme->colorForName(QStringLiteral("newsTickerBackgroundColor")) : QColor();
    if (theme && m_navigationController) {
        theme->customizeNavigationBar(m_navigationController->navigationBar());
        // The close mark is a template: drawn in the bar's text colour so that it shows on either bar.
        if (QToolButton *close = m_navigationController->doneButton()) {
            close->setIcon(OVTemplateImage::tinted(OVUIUtilities::closeIcon(), OVPeerStorePeerRows::inkColor()));
        }
    }
    if (background.isValid()) {
        setAutoFillBackground(true);
        QPalette own = palette();
        own.setColor(QPalette::Window, background);
        own.setColor(QPalette::Base, background);
        setPalette(own);
        QPalette table = m_tableView->palette();
        table.setColor(QPalette::Base, background);
        table.setColor(QPalette::Window, background);
        m_tableView->setPalette(table);
    }
    if (m_messageLabel) {
        const QColor ink = OVPeerStorePeerRows::inkColor();
        m_messageLabel->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    }
    reloadData();
}

void OVPeerStoreBriefingTransferPeersTableViewController::reloadData()
{
    ++m_reloadCount;
    m_tableView->clear();
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor background = theme ? theme->colorForName(QStringLiteral("newsTickerBackgroundColor")) : QColor();
    const QColor ink = OVPeerStorePeerRows::inkColor();
    for (const OVPeerStorePeer &peer : std::as_const(m_peerStorePeers)) {
        auto *item = new QListWidgetItem(m_tableView);
        QWidget *cell = OVPeerStorePeerRows::createCell(background);
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(16, 0, 16, 0);
        QLabel *title = OVPeerStorePeerRows::createTitleLabel(peer.deviceName, cell);
        title->setWordWrap(true);
        title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ink.name()));
        auto *chevron = new QLabel(cell);
        chevron->setObjectName(QStringLiteral("accessoryView"));
        chevron->setPixmap(OVBriefingTransferPeersChevron(ink, devicePixelRatioF()));
        chevron->setStyleSheet(QStringLiteral("background: transparent;"));
        row->addWidget(title, 1);
        row->addWidget(chevron);
        item->setSizeHint(QSize(0, qMax(44, cell->sizeHint().height())));
        m_tableView->setItemWidget(item, cell);
    }
}
