#pragma once

class DocumentVersion;

// Told which version the versions screen opened, and when the user came back from it.
class DetailDocumentViewControllerDelegate
{
public:
    virtual ~DetailDocumentViewControllerDelegate() = default;
    virtual void didOpenVersion(DocumentVersion *version) = 0;
    virtual void didCloseVersion(DocumentVersion *version) = 0;
};
