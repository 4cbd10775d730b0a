/*
 * Gives a file downloader one callback for a loaded file.
 */
#pragma once

class OVFileDownloader;

class OVFileDownloaderDelegate
{
public:
    virtual ~OVFileDownloaderDelegate() = default;
    virtual void fileDidLoad(OVFileDownloader *downloader) = 0;
};
