#pragma once

class QWidget;

// What the shared synchronisation shows over the app's window: its state changes reach the
// sign-in screens; a run that ended as an authentication failure (905, 906, 908, a token refused
// after its renewal) asks for the login screen, for the same user with the password to type
// again; the run's end is told in the snackbar. The window owns the connections, so they go with
// it. Main thread.
namespace OVSynchronizationOverWindow {

void attach(QWidget *window);

}
