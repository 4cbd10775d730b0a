#pragma once

class OVPeerStoreChatDataManager;
class OVPeerStoreChatView;
class QWidget;

// Makes the chat screen for the rest of the app: the public room with the error handler its own
// reports go to, and shows it over a window.
class OVPeerStoreChatViewFactory
{
public:
    static OVPeerStoreChatView *makeChatView(OVPeerStoreChatDataManager *dataManager = nullptr);
    // Shows a chat screen over the whole window, following its size, until its close button
    // takes it away. Returns the screen.
    static QWidget *present(OVPeerStoreChatView *view, QWidget *window);
    // The public room's screen over the window.
    static QWidget *presentChat(QWidget *window);
};
