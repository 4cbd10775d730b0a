#pragma once

#include <QWidget>

class QScreen;

// A clear overlay over the whole screen, above the app's windows, that takes no input: presses
// go to the windows beneath. It covers the screen it shows on and follows that screen's size
// (in place of a status bar, whose frame changes nothing here). The loupe's kind of window.
// Main thread.
class PVWindow : public QWidget
{
    Q_OBJECT
public:
    // Over the primary screen.
    explicit PVWindow(QWidget *parent = nullptr);
    // Over the given frame (screen coordinates).
    explicit PVWindow(const QRect &frame, QWidget *parent = nullptr);

private:
    void setUp();
    void followScreen(QScreen *screen);
};
