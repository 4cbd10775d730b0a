/*
 * Releases a libxml2 allocation through the library's own free function, looked up on first use,
 * with std::free as the fallback.
 */
#include "platform/xml/OVXMLMemory.h"

#include <libxml/xmlmemory.h>

#include <cstdlib>

namespace OVXMLMemory {

void release(void *memory)
{
    if (!memory)
        return;
    static const xmlFreeFunc freeFunction = [] {
        xmlFreeFunc function = nullptr;
        xmlMemGet(&function, nullptr, nullptr, nullptr);
        return function ? function : xmlFreeFunc(std::free);
    }();
    freeFunction(memory);
}

}
