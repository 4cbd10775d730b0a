#pragma once

#include "ui/OVNavigationController.h"

// The navigation controller of the home tab, a kind of its own so the home screen's subsystem
// can tell it from the other tabs.
class OVHomeNavigationController : public OVNavigationController
{
    Q_OBJECT
public:
    explicit OVHomeNavigationController(QWidget *rootViewController, QWidget *parent = nullptr);
};
