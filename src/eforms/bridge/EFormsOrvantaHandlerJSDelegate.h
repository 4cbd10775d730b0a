#pragma once

#include "eforms/bridge/OVEFormAction.h"

#include <QString>

// What the eForms bridge tells the eForm page screen. Called on the main thread.
class EFormsOrvantaHandlerJSDelegate
{
public:
    virtual ~EFormsOrvantaHandlerJSDelegate() = default;
    // The page at the bridge's url() is ready (or no page address could be formed).
    virtual void loadPreparedDocument() = 0;
    // The fields the page posted are in the form's data file.
    virtual void eFormDataDidSave() = 0;
    // The page's own button asked to save, send or cancel.
    virtual void eFormDidRequestAction(OVEFormAction action) = 0;
    // The fields the page posted could not be written (the form is read-only, or the file could
    // not be written); nothing was saved. The name is the form's display name.
    virtual void eFormDataDidFailToSave(const QString &displayName) { (void)displayName; }
};
