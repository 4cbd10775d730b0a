#pragma once

class SectionHeaderView;

// Told of a tap on a self-drawn folder header.
class SectionHeaderViewDelegate
{
public:
    virtual ~SectionHeaderViewDelegate() = default;
    virtual void sectionHeaderView(SectionHeaderView *sectionHeaderView, int sectionIndex) = 0;
};
