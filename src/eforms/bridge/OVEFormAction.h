#pragma once

// The finish action of an eForm page, as the page screen reports it to its delegate.
enum OVEFormAction : unsigned {
    OVEFormActionSave = 0,     // the form data was saved as a draft
    OVEFormActionSend = 1,     // the form data was saved and the eForm is to be sent
    OVEFormActionCancel = 2,   // the screen closes without saving
    OVEFormActionMakeCopy = 3, // a copy of the (sent) eForm is wanted
    OVEFormActionSearch = 4,   // the group menu opened the search bar; nothing for a delegate to do
};
