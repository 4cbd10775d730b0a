#pragma once

#include "platform/peerstore/OVPeerStorePresence.h"

#include <QAbstractItemView>
#include <QColor>
#include <QList>
#include <QString>

class QLabel;
class QListWidget;
class QWidget;

// The pieces both lists of store peers are built from: the peers one row each, the table, a
// row's cell and its title, in the colours of the current theme.
class OVPeerStorePeerRows
{
public:
    // The remote peers of the graph, the first one of each address only, in the graph's order.
    static QList<OVPeerStorePeer> distinctRemotePeers(const OVPeerStorePresenceGraph &graph);
    // Black on the day theme, white otherwise.
    static QColor inkColor();
    // A borderless list with a line under each row, added to the owner's vertical layout.
    static QListWidget *createTable(QWidget *owner, const QString &objectName,
                                    QAbstractItemView::SelectionMode selectionMode);
    // A row's cell filled with the background when it is valid.
    static QWidget *createCell(const QColor &background);
    // The peer's name, plain text a little larger than the cell's font.
    static QLabel *createTitleLabel(const QString &deviceName, QWidget *cell);
};
