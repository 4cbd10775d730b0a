#pragma once

// Told when an XSLT job has finished, whether or not it produced its output.
class OVXSLTDelegate
{
public:
    virtual ~OVXSLTDelegate() = default;
    virtual void transformationDidFinished() {}
};
