#pragma once

#include "chat/OVPeerStoreChatErrors.h"

#include <QObject>
#include <QPointer>

#include "ui/OVAlertController.h"
class QWidget;

// Gives a chat view its error handler and shows the handler's alerts: one "Dismiss" button, which
// runs the alert's dismiss action and empties the handler so that the next report shows again.
// Lives as long as the view it is installed on; the views inside find the handler through
// OVPeerStoreChatHandleErrorsByShowingAlert::handlerFor().
class OVPeerStoreChatHandleErrorsByShowingAlert : public QObject
{
    Q_OBJECT
public:
    static OVPeerStoreChatHandleErrorsByShowingAlert *install(QWidget *view);
    // The handler of the nearest view above (or at) the given one that has it installed.
    static OVPeerStoreChatErrorHandler *handlerFor(QWidget *view);

    OVPeerStoreChatErrorHandler *errorHandler() const { return m_handler; }
    OVAlertController *visibleAlert() const { return m_alert; }

private:
    explicit OVPeerStoreChatHandleErrorsByShowingAlert(QWidget *view);
    void present();

    OVPeerStoreChatErrorHandler *m_handler;
    QPointer<OVAlertController> m_alert;
    QUuid m_shownId;
};
