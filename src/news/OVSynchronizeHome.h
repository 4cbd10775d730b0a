#pragma once

#include "module/OVSynchronizeModule.h"

#include <QPointer>
#include <atomic>
#include <memory>

class OVDataTransferManager;
class OVNewsSynchronizer;

// The first-generation news module. Against a first-generation server of 3.4 or later it asks
// "GetNews" and keeps the answer in the news-ticker file (only when it is JSON; the stored news
// entries stay); older servers are asked nothing. Against a second-generation server it runs a
// fresh news synchronizer's metadata run (no files) and ends when that has ended, with its error.
// The run keeps the first error it meets and ends once; a stop of this module does nothing.
class OVSynchronizeHome : public OVSynchronizeModule
{
    Q_OBJECT
public:
    explicit OVSynchronizeHome(QObject *parent = nullptr);
    ~OVSynchronizeHome() override;

    QString name() const override { return QStringLiteral("OVSynchronizeHome"); }
    void synchronize() override;

Q_SIGNALS:
    void runEnded();

private:
    void requestNews(quint64 run);
    void finishSynchronization(quint64 run, const std::optional<OVError> &error);

    std::atomic<quint64> m_run{0};
    std::shared_ptr<OVNewsSynchronizer> m_inner;
    std::shared_ptr<OVDataTransferManager> m_request;
};
