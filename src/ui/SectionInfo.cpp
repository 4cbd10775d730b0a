/*
 * Holds the section code that needs the full folder and header types.
 */
#include "ui/SectionInfo.h"

#include "model/OVFolder.h"
#include "ui/OVSectionHeaderView.h"

// The guarded pointer turns null when the header is deleted, and so does the result.
OVSectionHeaderView *SectionInfo::headerView() const { return qobject_cast<OVSectionHeaderView *>(m_headerView.data()); }

void SectionInfo::setHeaderView(OVSectionHeaderView *headerView) { m_headerView = headerView; }

bool SectionInfo::isEqualToSectionInfo(const SectionInfo &other) const
{
    // A section without a folder equals no section, not even itself.
    if (!m_folder || !other.m_folder)
        return false;
    return m_folder->folderID() == other.m_folder->folderID();
}
