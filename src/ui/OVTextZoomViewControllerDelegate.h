#pragma once

// Told of every move of the text-zoom slider, with the zoom in percent.
class OVTextZoomViewControllerDelegate
{
public:
    virtual ~OVTextZoomViewControllerDelegate() = default;
    virtual void didChangeTextZoomValue(double value) = 0;
};
