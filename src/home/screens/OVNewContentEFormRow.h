#pragma once

#include "home/screens/OVNewContentRowContent.h"

class EReport;

// One eForm template of the new-content sheet: the template icon, its name ("-" without one)
// and its size. Main thread only.
class OVNewContentEFormRow
{
public:
    explicit OVNewContentEFormRow(EReport *eForm) : m_eForm(eForm) {}
    OVNewContentRowContent content() const;

private:
    EReport *m_eForm;
};
