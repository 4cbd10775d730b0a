#include "home/screens/OVNewContentListModel.h"

#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObject.h"

OVNewContentListModel::OVNewContentListModel(const OVFetchRequest &request, OVManagedObjectContext *context,
                                             const QString &identityKey, RowMaker rowMaker, QObject *parent)
    : QAbstractListModel(parent), m_controller(new OVFetchedResultsController(request, context, {}, this)),
      m_identityKey(identityKey), m_rowMaker(std::move(rowMaker))
{
    connect(m_controller, &OVFetchedResultsController::contentChanged, this, &OVNewContentListModel::refetch);
    OVError error;
    if (context && !m_controller->performFetch(&error))
        OVLog::error(QStringLiteral("New content: fetch of %1 failed: %2").arg(request.entityName(), error.text()));
    m_objects = m_controller->fetchedObjects();
}

OVNewContentListModel::~OVNewContentListModel() = default;

void OVNewContentListModel::refetch()
{
    beginResetModel();
    m_objects = m_controller->fetchedObjects();
    m_contents.clear();
    endResetModel();
    Q_EMIT countChanged(count());
}

int OVNewContentListModel::count() const
{
    return int(m_objects.size());
}

OVManagedObject *OVNewContentListModel::objectAt(int row) const
{
    return row >= 0 && row < m_objects.size() ? m_objects.at(row) : nullptr;
}

OVNewContentRowContent OVNewContentListModel::contentAt(int row) const
{
    auto found = m_contents.constFind(row);
    if (found != m_contents.constEnd())
        return *found;
    OVManagedObject *object = objectAt(row);
    const OVNewContentRowContent content = object && m_rowMaker ? m_rowMaker(object) : OVNewContentRowContent();
    m_contents.insert(row, content);
    return content;
}

int OVNewContentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant OVNewContentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return contentAt(index.row()).lines.join(QLatin1Char('\n'));
    case IdentityRole:
        return objectAt(index.row())->valueForKey(m_identityKey);
    default:
        return {};
    }
}
