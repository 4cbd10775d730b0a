#include "ui/OVAppearance.h"

#include "platform/foundation/OVSharedInstance.h"

#include <QApplication>
#include <QStyle>
#include <QToolTip>

namespace {
// The theme also sets the application palette: back to the style's own.
void appearanceRestoreStandardPalette()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const QPalette standard = QApplication::style()->standardPalette();
        QApplication::setPalette(standard);
        QToolTip::setPalette(standard);
    }
}
}

OVAppearance &OVAppearance::shared()
{
    return *OVSharedInstance<OVAppearance>::get([] {
        // A reset of the shared instances (tests) gives the style's palette back too.
        static const int paletteHook = OVSharedInstances::addResetHook(appearanceRestoreStandardPalette);
        Q_UNUSED(paletteHook);
        return new OVAppearance;
    });
}

void OVAppearance::reset()
{
    OVSharedInstance<OVAppearance>::reset();
    appearanceRestoreStandardPalette();
}
