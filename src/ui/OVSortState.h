#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

// The sort choice of a module list: the column it is sorted by, the order (1 ascending,
// 2 descending, 0 none chosen) and the chosen view ("List", "Grid"; empty for modules without
// views). Each property announces its changes, so the owner can store the state as it changes.
class OVSortState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(QString sortColumn READ sortColumn WRITE setSortColumn NOTIFY sortColumnChanged)
    Q_PROPERTY(QString viewColumn READ viewColumn WRITE setViewColumn NOTIFY viewColumnChanged)
public:
    explicit OVSortState(QObject *parent = nullptr);

    uint sortOrder() const { return m_sortOrder; }
    void setSortOrder(uint sortOrder);
    QString sortColumn() const { return m_sortColumn; }
    void setSortColumn(const QString &sortColumn);
    QString viewColumn() const { return m_viewColumn; }
    void setViewColumn(const QString &viewColumn);
    // Only order 1 is ascending; no order reads as not ascending.
    bool ascending() const { return m_sortOrder == 1; }

    // The stored form: a binary property list with the class name and the keys "sortOrder",
    // "sortColumn" and "viewColumn".
    QByteArray encode() const;
    // Null with the error for bytes that are not such an archive or hold values of the wrong kind.
    static std::unique_ptr<OVSortState> decode(const QByteArray &archive, OVError *error = nullptr);

Q_SIGNALS:
    void sortOrderChanged();
    void sortColumnChanged();
    void viewColumnChanged();

private:
    uint m_sortOrder = 0;
    QString m_sortColumn;
    QString m_viewColumn;
};
