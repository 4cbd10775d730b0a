#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// What a person reads off a screen, checked as a walk over its widgets: every label, button and
// field on show must show its whole text (no cut, no elision) and must not overlap a sibling that
// is on show. Texts a screen elides on purpose carry the property "ovMayElide" set to true.
namespace TestLayout {

// One line per fault found under root ("objectName 'text': cut to 120 of 180 px"), empty when
// every text shows whole and apart.
QStringList unreadableTexts(QWidget *root);
// The labels whose text lies under a button that shows only an icon, wherever in root it stands.
QStringList textsUnderIcons(QWidget *root);
// The same of the rows of the lists under root that draw their own text (a row showing a widget
// is walked as one): each line whole, every line within the row's height.
QStringList unreadableRows(QWidget *root);

// Saves the widget's picture as name.png into ORVANTA_SCREENSHOT_DIR when it is set.
void saveGrab(QWidget *widget, const QString &name);

// The three window sizes the screens are walked at.
inline QList<QSize> walkSizes() { return {QSize(1280, 800), QSize(2048, 1536), QSize(800, 1280)}; }

}
