/*
 * Builds the public room's chat screen and lays it over a window as a child widget. A helper
 * object owned by the view watches the window for resizes, so the view keeps covering it and the
 * helper ends with the view.
 */
#include "OVPeerStoreChatViewFactory.h"

#include "OVPeerStoreChatHandleErrorsByShowingAlert.h"
#include "OVPeerStoreChatView.h"
#include "chat/OVPeerStoreChatDataManager.h"
#include "chat/OVPeerStoreChatLocalStoreService.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Keeps a presented chat screen over the whole of its window.
class ChatViewPresentation : public QObject
{
public:
    ChatViewPresentation(QWidget *view, QWidget *window) : QObject(view), m_view(view), m_window(window)
    {
        window->installEventFilter(this);
        view->setGeometry(window->rect());
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Both pointers clear themselves, so a resize arriving while the view is being destroyed
        // changes nothing.
        if (watched == m_window && event->type() == QEvent::Resize && m_view)
            m_view->setGeometry(m_window->rect());
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_window;
};

}

OVPeerStoreChatView *OVPeerStoreChatViewFactory::makeChatView(OVPeerStoreChatDataManager *dataManager)
{
    OVPeerStoreChatDataManager *manager = dataManager ? dataManager : OVPeerStoreChatDataManager::shared();
    // Without a stored user id the room is made with an empty one instead of failing.
    std::optional<QString> userId = manager->localStore()->userId();
    auto *view = new OVPeerStoreChatView(OVPeerStoreChatRoom::publicRoom(userId.value_or(QString())), manager);
    OVPeerStoreChatHandleErrorsByShowingAlert::install(view);
    return view;
}

QWidget *OVPeerStoreChatViewFactory::present(OVPeerStoreChatView *view, QWidget *window)
{
    // Reparenting hides a widget, so show() must come after it; with a null window the view
    // becomes a top-level window that nothing resizes.
    view->setParent(window);
    if (window)
        new ChatViewPresentation(view, window);
    view->show();
    view->raise();
    view->setFocus();
    return view;
}

QWidget *OVPeerStoreChatViewFactory::presentChat(QWidget *window)
{
    return present(makeChatView(), window);
}
