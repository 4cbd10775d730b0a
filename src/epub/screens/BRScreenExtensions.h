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
// The colour of a reader bar's items over the bar's colour: the configuration's tint where it
// stands out from the bar (a contrast of 3:1 or more), else the title's white at night and black
// by day (an app tint made for the app's dark bar is lost on the reader's white one).
QColor readableBarTint(const QColor &tint, const QColor &barColor, bool night);
// The screen's own bar colours on its navigation item (they leave with the screen): the bar in
// barColor, its items in the readable form of the tint.
void applyBarColors(QWidget *viewController, const QColor &tint, const QColor &barColor, bool night);
// The reader's bar title on the screen's navigation item: Lato Light of 17 pixels, white at
// night and black by day.
void applyTitleTextAttributes(QWidget *viewController, bool night);

}
