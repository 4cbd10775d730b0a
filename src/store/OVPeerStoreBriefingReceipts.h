#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

// One briefing comes in by one road at a time. The store brings a briefing in two ways: the
// briefings manager takes one that another device activated (its row's package), the transfer
// manager takes one handed to this device (its transfer row's package). Both write the package
// into the temporary briefings folder under the briefing's server path and hand it to the one
// import; run together for the same flight they overwrite each other's file and import it twice.
//
// A road holds the flight (its ovID) from the start of its fetch until its import has ended or
// it gave up; the other road waits or steps aside. Main thread only.
class OVPeerStoreBriefingReceipts : public QObject
{
    Q_OBJECT
public:
    enum class Road { SharedRow, Transfer };

    static OVPeerStoreBriefingReceipts *shared();

    // Takes the flight for the road; false when the other road holds it. Taking it again on the
    // same road is allowed (a second fetch of the same row).
    bool take(const QString &ovID, Road road);
    // Lets the flight go when this road holds it.
    void release(const QString &ovID, Road road);

Q_SIGNALS:
    // A road let the flight go: a road that waited for it may start.
    void released(const QString &ovID);

private:
    QHash<QString, Road> m_holders;
};
