#include "ui/OVAppearance.h"

#include <QApplication>
#include <QStyle>
#include <QToolTip>

OVAppearance &OVAppearance::shared()
{
    static OVAppearance appearance;
    return appearance;
}

void OVAppearance::reset()
{
    shared() = OVAppearance();
    // The theme also set the application palette: back to the style's own.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const QPalette standard = QApplication::style()->standardPalette();
        QApplication::setPalette(standard);
        QToolTip::setPalette(standard);
    }
}
