/*
 * Passes a finished connection on to the delegate, if one is set.
 */
#include "network/OVUploadObject.h"

#include "network/OVUploadObjectDelegate.h"

void OVUploadObject::connectionDidFinishLoading()
{
    if (m_delegate)
        m_delegate->uploadDidStart(this);
}
