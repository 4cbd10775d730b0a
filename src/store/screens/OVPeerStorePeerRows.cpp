/*
 * Turns a presence graph into one peer per address and makes the widgets a list of peers is drawn
 * with: the table, a row's cell and its title. Nothing is kept between calls. The ink is read from
 * the current theme when asked for, so rows already built keep their old colour until the caller
 * builds them again.
 */
#include "store/screens/OVPeerStorePeerRows.h"

#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"

#include <QLabel>
#include <QListWidget>
#include <QSet>
#include <QVBoxLayout>

QList<OVPeerStorePeer> OVPeerStorePeerRows::distinctRemotePeers(const OVPeerStorePresenceGraph &graph)
{
    QList<OVPeerStorePeer> peers;
    QSet<QString> addresses;
    for (const OVPeerStorePeer &peer : graph.remotePeers) {
        // Addresses A, B, A give two rows: the third peer finds A in the set and is skipped.
        if (addresses.contains(peer.address))
            continue;
        addresses.insert(peer.address);
        peers.append(peer);
    }
    return peers;
}

QColor OVPeerStorePeerRows::inkColor()
{
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    // Without a current theme the first test fails and the ink is white, even if there is no day
    // theme either.
    const bool day = manager->currentTheme() && manager->currentTheme() == manager->dayTheme();
    return day ? QColor(Qt::black) : QColor(Qt::white);
}

QListWidget *OVPeerStorePeerRows::createTable(QWidget *owner, const QString &objectName,
                                              QAbstractItemView::SelectionMode selectionMode)
{
    auto *table = new QListWidget(owner);
    table->setObjectName(objectName);
    table->setFrameShape(QFrame::NoFrame);
    table->setSelectionMode(selectionMode);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid darkgray; }"));
    // An owner without a vertical box layout still becomes the table's parent, but then has to
    // place the table itself.
    if (auto *layout = qobject_cast<QVBoxLayout *>(owner->layout()))
        layout->addWidget(table, 1);
    return table;
}

QWidget *OVPeerStorePeerRows::createCell(const QColor &background)
{
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("Cell"));
    cell->setAutoFillBackground(true);
    QPalette cellPalette = cell->palette();
    if (background.isValid())
        cellPalette.setColor(QPalette::Window, background);
    cell->setPalette(cellPalette);
    return cell;
}

QLabel *OVPeerStorePeerRows::createTitleLabel(const QString &deviceName, QWidget *cell)
{
    auto *title = new QLabel(deviceName, cell);
    title->setObjectName(QStringLiteral("textLabel"));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont = OVThemeFonts::scaledFont(titleFont, 1.15);
    title->setFont(titleFont);
    return title;
}
