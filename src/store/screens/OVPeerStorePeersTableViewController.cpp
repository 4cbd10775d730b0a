/*
 * Shows the devices the peer store reports as present and the transports that link this device to
 * each of them. A presence change only stores the new peers and queues a redraw; the redraw
 * applies the theme and then builds the rows from the stored state. A change of the colour scheme
 * goes through the same redraw, since each row carries its colours in itself. The reload button
 * goes to the store manager and touches neither the stored peers nor the rows.
 */
#include "store/screens/OVPeerStorePeersTableViewController.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peerstore/OVPeerStore.h"
#include "store/OVPeerStoreManager.h"
#include "store/screens/OVPeerStorePeerRows.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

OVPeerStorePeersTableViewController::OVPeerStorePeersTableViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("peerStorePeers"));
    setWindowTitle(OVLocalizedString("Connected Devices"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout has to exist by now: the button bar is added to it through an unchecked cast, and
    // the table looks it up on its owner. Button before table puts the bar on top. Both must be
    // made before customizeAppearance, which uses them without a null check.
    setupReloadButton();
    setupTableView();
    startObservingPeers();
    customizeAppearance();
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { customizeAppearance(); });
}

OVPeerStorePeersTableViewController::~OVPeerStorePeersTableViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVPeerStorePeersTableViewController::setupReloadButton()
{
    m_reloadButton = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("rotateIcon")), QString(), this);
    m_reloadButton->setObjectName(QStringLiteral("reloadButton"));
    m_reloadButton->setToolTip(OVLocalizedString("Reload"));
    // Without the icon in the resources the button still shows what it does.
    if (m_reloadButton->icon().isNull())
        m_reloadButton->setText(OVLocalizedString("Reload"));
    connect(m_reloadButton, &QAction::triggered, this, &OVPeerStorePeersTableViewController::reloadAction);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    bar->addStretch(1);
    m_reloadToolButton = new QToolButton(this);
    m_reloadToolButton->setDefaultAction(m_reloadButton);
    m_reloadToolButton->setAutoRaise(true);
    m_reloadToolButton->setIconSize(QSize(22, 22));
    bar->addWidget(m_reloadToolButton);
    static_cast<QVBoxLayout *>(layout())->addLayout(bar);
}

void OVPeerStorePeersTableViewController::setupTableView()
{
    m_tableView = OVPeerStorePeerRows::createTable(this, QStringLiteral("peersTable"), QAbstractItemView::NoSelection);
}

void OVPeerStorePeersTableViewController::startObservingPeers()
{
    // Dropped before the store is asked, so a second call does not leave two observers running,
    // and a missing store leaves isObservingPeers false.
    m_observer.reset();
    OVPeerStore *store = OVPeerStoreManager::shared()->peerStore();
    if (!store)
        return;
    QPointer<OVPeerStorePeersTableViewController> self(this);
    m_observer = store->observePresence(this, [self](const OVPeerStorePresenceGraph &graph) {
        if (self)
            self->presenceDidChange(graph);
    });
    // Whoever is connected already shows at once, not only after the next change.
    presenceDidChange(store->presenceGraph());
}

void OVPeerStorePeersTableViewController::presenceDidChange(const OVPeerStorePresenceGraph &graph)
{
    m_localPeer = graph.localPeer;
    m_peers = OVPeerStorePeerRows::distinctRemotePeers(graph);
    QPointer<OVPeerStorePeersTableViewController> self(this);
    // The rows are rebuilt in a later turn of the event loop, not inside the store's callback. Two
    // changes in quick succession queue two redraws, and both read the peers of the second. The
    // guarded pointer covers a screen deleted before its turn comes.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->customizeAppearance();
        },
        Qt::QueuedConnection);
}

QString OVPeerStorePeersTableViewController::connectionText(const OVPeerStorePeer &peer,
                                                            const std::optional<OVPeerStorePeer> &localPeer)
{
    QString text = OVLocalizedString("Connected via: ");
    if (!localPeer)
        return text;
    // The connections are those of the local peer, and the other device may stand at either end.
    // For peer P, a connection L–P over "x" and one Q–L over "y" give "Connected via: " followed
    // by one line, "- x".
    for (const OVPeerStoreConnection &connection : localPeer->connections) {
        if (connection.peerKey1 == peer.peerKey || connection.peerKey2 == peer.peerKey)
            text += QStringLiteral("\n\t- ") + connection.transport;
    }
    return text;
}

void OVPeerStorePeersTableViewController::reloadAction()
{
    OVPeerStoreManager::shared()->reloadPeerStoreCollections();
}

void OVPeerStorePeersTableViewController::customizeAppearance()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (theme) {
        theme->customizeView(this);
        theme->customizeView(m_tableView);
        theme->customizeBarButtonItem(m_reloadButton);
    }
    reloadData();
}

void OVPeerStorePeersTableViewController::reloadData()
{
    m_tableView->clear();
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor background = theme ? theme->colorForName(QStringLiteral("popoverMenuColor")) : QColor();
    const QColor ink = OVPeerStorePeerRows::inkColor();
    for (const OVPeerStorePeer &peer : std::as_const(m_peers)) {
        auto *item = new QListWidgetItem(m_tableView);
        QWidget *cell = OVPeerStorePeerRows::createCell(background);
        auto *rows = new QVBoxLayout(cell);
        rows->setContentsMargins(16, 8, 16, 8);
        QLabel *title = OVPeerStorePeerRows::createTitleLabel(peer.deviceName, cell);
        const QStringList lines = connectionText(peer, m_localPeer).split(QLatin1Char('\n'));
        // The heading and at most four transports are shown: with six connections the split gives
        // seven lines and the last two are cut. Tabs become four spaces for the label.
        auto *detail = new QLabel(lines.mid(0, 5).join(QLatin1Char('\n')).replace(QLatin1Char('\t'), QStringLiteral("    ")), cell);
        detail->setObjectName(QStringLiteral("detailTextLabel"));
        detail->setTextFormat(Qt::PlainText);
        for (QLabel *label : {title, detail})
            label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ink.name()));
        rows->addWidget(title);
        rows->addWidget(detail);
        // A list item does not take its height from the widget set on it, so the hint has to carry
        // it. It is measured after both labels are in the cell's layout; earlier it would miss
        // their height.
        item->setSizeHint(QSize(0, cell->sizeHint().height()));
        m_tableView->setItemWidget(item, cell);
    }
}
