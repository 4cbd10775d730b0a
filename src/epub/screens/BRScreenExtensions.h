#pragma once

#include <QColor>
#include <QImage>
#include <functional>

class BookReaderConfig;
class QAction;
class QWidget;

// Small operations the reader's screens share: bar images, pictures of views, the close button
// and the dismissal that always happens later on the main queue. Main thread, except
// dismissOnMainQueue, which may be called from any thread.
namespace BRScreenExtensions {

// A 1 x 1 image of the colour (white when it is invalid): a bar's stretchable background.
QImage imageWithColor(const QColor &color = {});
// The widget and its children drawn at its size (a widget not on screen too).
QImage snapshotImageOfHierarchy(QWidget *view);
// The leading bar item: the reader's "icon-navbar-close" in the configuration's tint (the kit's
// close icon when the bundle has none), which dismisses the screen.
QAction *setCloseButton(QWidget *viewController, const BookReaderConfig &configuration);
// Takes the screen away (popped, or its sheet closed) on a later turn of the main queue, then
// runs the completion.
void dismissOnMainQueue(QWidget *viewController, std::function<void()> completion = {});
void dismiss(QWidget *viewController);
// The reader's bar title on the screen's navigation item: Lato Light of 17 pixels, white at
// night and black by day.
void applyTitleTextAttributes(QWidget *viewController, bool night);

}
