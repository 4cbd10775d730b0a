#pragma once

#include "model/OVFolder.h"

#include <memory>

// A folder a view shows but does not own. A folder that hands out a weak reference (a transfer
// node, which a re-read of its folder replaces and frees) is followed through it, and the handle
// answers no folder once it went; any other folder is kept as given, its owner keeping it while
// it is shown. GUI thread, where such folders are freed.
class OVFolderHandle
{
public:
    void reset(OVFolder *folder = nullptr)
    {
        m_folder = folder;
        m_reference = folder ? folder->weakReference() : std::weak_ptr<const OVFolder>();
        m_tracked = folder && !m_reference.expired();
    }
    // The folder, or none once a tracked folder was freed.
    OVFolder *get() const { return m_tracked && m_reference.expired() ? nullptr : m_folder; }

private:
    OVFolder *m_folder = nullptr;
    std::weak_ptr<const OVFolder> m_reference;
    bool m_tracked = false;
};
