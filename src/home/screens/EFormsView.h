#pragma once

#include "home/screens/OVNewContentPageView.h"

class OVManagedObjectContext;

// The eForms page of the new-content sheet: templates never downloaded, by display name.
class EFormsView : public OVNewContentPageView
{
    Q_OBJECT
public:
    EFormsView(OVManagedObjectContext *context, OVThemeColorsSwiftUI *themeColors, QWidget *parent = nullptr);
};
