/*
 * Passes both widgets on to the base navigation controller and adds nothing.
 */
#include "shell/OVHomeNavigationController.h"

OVHomeNavigationController::OVHomeNavigationController(QWidget *rootViewController, QWidget *parent)
    : OVNavigationController(rootViewController, parent)
{
}
