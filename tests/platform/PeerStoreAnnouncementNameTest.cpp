// Every announcement a device sends is one its peers read: the device name is cut by what it takes
// in the datagram, not by its count of characters.
#include "platform/peerstore/OVPeerStoreAnnouncement.h"

#include <gtest/gtest.h>

TEST(PeerStoreAnnouncementName, TheNameIsCutToWhatTheDatagramHolds)
{
    OVPeerStoreAnnouncement announcement;
    announcement.appDigest = OVPeerStoreAnnouncement::appDigestFor(QStringLiteral("app"));
    announcement.peerKey = QStringLiteral("peer-1");
    announcement.port = 4711;
    struct Case
    {
        const char *name;
        QString deviceName;
        bool whole; // kept whole (else cut)
    };
    QString cjk;
    for (int i = 0; i < 256; ++i)
        cjk += QChar(0x4E00 + i);
    // The 256th unit is the first half of a pair: the name is cut before the pair.
    QString emoji = QStringLiteral("a");
    for (int i = 0; i < 300; ++i)
        emoji += QString::fromUcs4(U"\U0001F600");
    const Case cases[] = {
        {"a plain name", QStringLiteral("Captain's tablet"), true},
        {"256 CJK characters", cjk, true},
        {"700 NUL characters", QString(700, QChar(0)), false},
        {"control characters", QString(300, QChar(0x1F)), false},
        {"emoji, each a surrogate pair", emoji, false},
        {"emoji that fit", emoji.mid(1, 40), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        announcement.deviceName = c.deviceName;
        const QByteArray datagram = announcement.encode();
        EXPECT_LE(datagram.size(), OVPeerStoreAnnouncement::maximumDatagramBytes);
        const std::optional<OVPeerStoreAnnouncement> read = OVPeerStoreAnnouncement::parse(datagram);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->peerKey, announcement.peerKey);
        EXPECT_EQ(read->port, announcement.port);
        EXPECT_TRUE(c.deviceName.startsWith(read->deviceName));
        EXPECT_EQ(read->deviceName == c.deviceName.left(256), c.whole);
        EXPECT_FALSE(!read->deviceName.isEmpty() && read->deviceName.back().isHighSurrogate());
    }
}
