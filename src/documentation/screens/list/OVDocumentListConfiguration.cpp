/*
 * Creates row views and hashes configurations by document address, in step with equality.
 */
#include "documentation/screens/list/OVDocumentListConfiguration.h"

#include "documentation/screens/list/OVDocumentContentListView.h"

#include <QHashFunctions>

// The view has no parent yet, so the caller takes ownership.
OVDocumentContentListView *OVDocumentListConfiguration::makeContentView() const { return new OVDocumentContentListView(*this); }

size_t qHash(const OVDocumentListConfiguration &configuration, size_t seed)
{
    // These share one hash but never compare equal, so lookups miss them.
    if (!configuration.document)
        return qHashMulti(seed, 0);
    return qHashMulti(seed, 1, quintptr(configuration.document));
}
