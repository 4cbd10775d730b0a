#pragma once

class OVDocumentGridDownloadViewController;

// Told when downloads start from the download list and when the list closes or is cancelled.
class OVDocumentDownloadViewControllerDelegate
{
public:
    virtual ~OVDocumentDownloadViewControllerDelegate() = default;
    virtual void didStartDownloadInDownloadViewController(OVDocumentGridDownloadViewController *controller) = 0;
    virtual void didCancelDocumentDownloadViewController(OVDocumentGridDownloadViewController *controller) = 0;
    virtual void didCloseDocumentDownloadViewController(OVDocumentGridDownloadViewController *controller) = 0;
};
