#pragma once

#include <QList>
#include <QPointer>
#include <atomic>

class OVFolder;
class OVSectionHeaderView;

// The state of one folder section of a folder list: expanded or not, its folder, its header
// (made on first display) and the heights of its rows.
class SectionInfo
{
public:
    SectionInfo() = default;

    bool open() const { return m_open.load(); }
    void setOpen(bool open) { m_open.store(open); }
    OVFolder *folder() const { return m_folder; }
    void setFolder(OVFolder *folder) { m_folder = folder; }
    OVSectionHeaderView *headerView() const;
    void setHeaderView(OVSectionHeaderView *headerView);

    const QList<double> &rowHeights() const { return m_rowHeights; }
    qsizetype countOfRowHeights() const { return m_rowHeights.size(); }
    double objectInRowHeightsAtIndex(qsizetype index) const { return m_rowHeights.at(index); }
    void insertObjectInRowHeightsAtIndex(double height, qsizetype index) { m_rowHeights.insert(index, height); }
    void removeObjectFromRowHeightsAtIndex(qsizetype index) { m_rowHeights.removeAt(index); }
    void replaceObjectInRowHeightsAtIndex(qsizetype index, double height) { m_rowHeights[index] = height; }

    // Two sections are the same when their folders have the same id.
    bool isEqualToSectionInfo(const SectionInfo &other) const;

private:
    std::atomic<bool> m_open{false};
    OVFolder *m_folder = nullptr;
    QPointer<QObject> m_headerView;
    QList<double> m_rowHeights;
};
