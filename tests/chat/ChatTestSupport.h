/*
 * Opens several peer stores inside one test process, so that chat tests can exchange messages over
 * loopback without a second program. openDevices() first collects one UDP port per device, then
 * gives each store its own port and the full list as discovery targets. Settings and services
 * belong to one device each and are handed plain pointers, so the fixture drops its devices before
 * the base class tears down.
 */
#pragma once

#include "chat/OVPeerStoreChatLocalStoreService.h"
#include "chat/OVPeerStoreChatService.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/peerstore/OVPeerStore.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <memory>

// Chat devices of one process: each has its own store instance (announcing to the others on
// loopback), its own local chat settings and its own chat service.
struct ChatTestDevice
{
    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVUserDefaults> defaults;
    std::unique_ptr<OVPeerStoreChatLocalStoreService> local;
    std::unique_ptr<OVPeerStoreChatService> service;

    // Call it once store and local are set. As the last member, the service is destroyed before
    // the settings and the store it was given.
    void makeService() { service = std::make_unique<OVPeerStoreChatService>(store.get(), local.get()); }
};

class ChatDevicesFixture : public TestAppHomeFixture
{
protected:
    // Opens the devices' stores and settings; services are made by makeService().
    void openDevices(int count, bool sync = true)
    {
        // Port 0 asks the system for a free port, and keeping each socket bound until the loop
        // ends stops it from handing out the same one twice.
        QList<std::shared_ptr<QUdpSocket>> sockets;
        QList<quint16> ports;
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_shared<QUdpSocket>();
            socket->bind(QHostAddress::LocalHost, 0);
            ports.append(socket->localPort());
            sockets.append(socket);
        }
        // Closing the sockets frees the ports for the stores opened below.
        sockets.clear();
        for (int i = 0; i < count; ++i) {
            ChatTestDevice device;
            const QString folder = appHome().filePath(QStringLiteral("device%1").arg(i));
            QDir().mkpath(folder);
            OVPeerStore::Configuration c;
            c.appID = QStringLiteral("orvanta-chat-test");
            c.sharedKey = QByteArrayLiteral("crew-shared-key");
            c.deviceName = QStringLiteral("Device %1").arg(i);
            c.folder = folder + QStringLiteral("/store");
            c.discoveryPort = ports.at(i);
            // The targets include the device's own port, so all devices get the same list.
            for (quint16 port : ports)
                c.discoveryTargets.append({QHostAddress(QHostAddress::LocalHost), port});
            c.announceIntervalMs = 100;
            OVError error;
            device.store = OVPeerStore::open(c, &error);
            ASSERT_TRUE(device.store) << error.description().toStdString();
            if (sync) {
                ASSERT_TRUE(device.store->startSync(&error)) << error.description().toStdString();
            }
            device.defaults = std::make_unique<OVUserDefaults>(folder + QStringLiteral("/chat.plist"));
            device.local = std::make_unique<OVPeerStoreChatLocalStoreService>(device.defaults.get());
            devices.push_back(std::move(device));
        }
    }
    void TearDown() override
    {
        devices.clear();
        TestAppHomeFixture::TearDown();
    }

    std::vector<ChatTestDevice> devices;
};
