#pragma once

#include "eforms/bridge/OVEFormAction.h"

class OVEFormsWebFormViewController;

// Told how an eForm page ended: the eForms list screen stores the eForm, the transfer area's
// split screen pops the page. Main thread.
class OVEFormsWebFormDelegate
{
public:
    virtual ~OVEFormsWebFormDelegate() = default;
    virtual void eFormsWebForm(OVEFormsWebFormViewController *controller, unsigned action) = 0;
};
