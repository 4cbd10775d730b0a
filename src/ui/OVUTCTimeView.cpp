/*
 * Fills a label from the shared UTC clock once during construction, then again on each change
 * notification.
 */
#include "ui/OVUTCTimeView.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVUTCTimer.h"

#include <QHBoxLayout>

OVUTCTimeView::OVUTCTimeView(QWidget *parent)
    : QWidget(parent)
{
    setupUTCTimer();
}

OVUTCTimeView::OVUTCTimeView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setupUTCTimer();
}

void OVUTCTimeView::setupUTCTimer()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    m_timeLabel = new QLabel(this);
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    m_timeLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_timeLabel);
    // The label must exist by now; without this call it would stay blank until the next
    // notification, up to a minute later.
    updateTimeLabel();
    OVNotificationCenter::defaultCenter()->addObserver(this, OVUTCTimer::utcTimeDidChangeNotification(),
                                                       [this](const OVNotification &) { updateTimeLabel(); });
}

void OVUTCTimeView::updateTimeLabel()
{
    // Reads the clock, not the notification's payload, so setup and observer share this path.
    m_timeLabel->setText(OVUTCTimer::sharedUTCTimer()->currentTimeString());
    m_timeLabel->update();
    update();
}
