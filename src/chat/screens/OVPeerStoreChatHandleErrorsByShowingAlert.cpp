/*
 * Ties an error handler to a widget by making the installed object a direct child of it. A
 * reported error changes the handler's alert, present() shows it, and the button's click goes back
 * to the handler.
 */
#include "OVPeerStoreChatHandleErrorsByShowingAlert.h"

#include "core/OVLocalized.h"
#include "ui/OVAlertController.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QWidget>

OVPeerStoreChatHandleErrorsByShowingAlert *OVPeerStoreChatHandleErrorsByShowingAlert::install(QWidget *view)
{
    return new OVPeerStoreChatHandleErrorsByShowingAlert(view);
}

OVPeerStoreChatErrorHandler *OVPeerStoreChatHandleErrorsByShowingAlert::handlerFor(QWidget *view)
{
    // Walks up from the view itself and stops at the first widget with an installed child. Null
    // means that none was found.
    for (QWidget *widget = view; widget; widget = widget->parentWidget()) {
        if (auto *installed = widget->findChild<OVPeerStoreChatHandleErrorsByShowingAlert *>(QString(), Qt::FindDirectChildrenOnly))
            return installed->errorHandler();
    }
    return nullptr;
}

OVPeerStoreChatHandleErrorsByShowingAlert::OVPeerStoreChatHandleErrorsByShowingAlert(QWidget *view)
    : QObject(view)
    , m_handler(new OVPeerStoreChatErrorHandler(this))
{
    connect(m_handler, &OVPeerStoreChatErrorHandler::currentAlertChanged, this, &OVPeerStoreChatHandleErrorsByShowingAlert::present);
}

void OVPeerStoreChatHandleErrorsByShowingAlert::present()
{
    const auto &alert = m_handler->currentAlert();
    // Dismissing empties the alert, and a repeated signal carries the id already shown; neither
    // opens a box.
    if (!alert || alert->id == m_shownId)
        return;
    // A newer alert replaces the one still open.
    if (m_alert)
        m_alert->close();
    m_shownId = alert->id;
    m_alert = new OVAlertController(alert->shownTitle(), alert->message);
    QAbstractButton *button = m_alert->addButton(OVLocalizedString("Dismiss"), QMessageBox::AcceptRole);
    QPointer<OVPeerStoreChatErrorHandler> handler(m_handler);
    connect(button, &QAbstractButton::clicked, this, [handler] {
        if (handler)
            handler->dismiss();
    });
    m_alert->show();
}
