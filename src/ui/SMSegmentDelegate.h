#pragma once

class SMSegment;

// What a segment asks of the view that owns it.
class SMSegmentDelegate
{
public:
    virtual ~SMSegmentDelegate() = default;
    virtual void selectSegment(SMSegment *segment) = 0;
};
