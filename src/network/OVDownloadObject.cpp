#include "network/OVDownloadObject.h"

#include "network/OVDownloadObjectDelegate.h"

void OVDownloadObject::connectionDidFinishLoading()
{
    if (m_delegate)
        m_delegate->downloadDidStart(this);
}
