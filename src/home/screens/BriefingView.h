#pragma once

#include "home/screens/OVNewContentPageView.h"

class OVManagedObjectContext;

// The briefings page of the new-content sheet: briefings in state Ready, by departure.
class BriefingView : public OVNewContentPageView
{
    Q_OBJECT
public:
    BriefingView(OVManagedObjectContext *context, OVThemeColorsSwiftUI *themeColors, QWidget *parent = nullptr);
};
