#pragma once

class SMSegmentView;

// Told of every selection of a segment view, also of the segment already selected.
class SMSegmentViewDelegate
{
public:
    virtual ~SMSegmentViewDelegate() = default;
    virtual void segmentViewDidSelect(SMSegmentView *segmentView, int index) = 0;
};
