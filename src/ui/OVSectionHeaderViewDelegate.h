#pragma once

class OVSectionHeaderView;

// The folder list told of taps on a folder header: on the folder (its name, icon or free space)
// and on the arrow that expands or collapses the section. A list that does not tell the two apart
// takes an arrow tap as a tap on the folder.
class OVSectionHeaderViewDelegate
{
public:
    virtual ~OVSectionHeaderViewDelegate() = default;
    virtual void sectionHeaderView(OVSectionHeaderView *sectionHeaderView, int sectionIndex) = 0;
    virtual void sectionHeaderViewDidTapDisclosure(OVSectionHeaderView *header, int sectionIndex)
    {
        sectionHeaderView(header, sectionIndex);
    }
};
