#pragma once

class OVDownloadObject;

class OVDownloadObjectDelegate
{
public:
    virtual ~OVDownloadObjectDelegate() = default;
    virtual void downloadDidStart(OVDownloadObject *downloadObject) {}
};
