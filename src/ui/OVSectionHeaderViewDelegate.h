#pragma once

class OVSectionHeaderView;

// The folder list told of a tap on a folder header (to expand or collapse the section).
class OVSectionHeaderViewDelegate
{
public:
    virtual ~OVSectionHeaderViewDelegate() = default;
    virtual void sectionHeaderView(OVSectionHeaderView *sectionHeaderView, int sectionIndex) = 0;
};
