#pragma once

class OVTableViewCell;

// The list screen told of a long press on one of its cells (where it opens the context menu).
class OVTableViewCellDelegate
{
public:
    virtual ~OVTableViewCellDelegate() = default;
    virtual void executeLongPressForCell(OVTableViewCell *cell) = 0;
};
