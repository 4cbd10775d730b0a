/*
 * Keeps a list of fetched objects in step with a context and turns them into row content on
 * demand. Saves and changes of the context both arrive in contextChanged, which queues a refetch
 * if a watched entity is touched. The refetch replaces the objects, drops the cached contents and
 * announces the new count; views then ask for rows again through data or contentAt.
 */
#include "home/screens/OVNewContentListModel.h"

#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObject.h"

#include <QTimer>

OVNewContentListModel::OVNewContentListModel(const OVFetchRequest &request, const QStringList &watchedEntities,
                                             OVManagedObjectContext *context, const QString &identityKey, RowMaker rowMaker,
                                             QObject *parent)
    : QAbstractListModel(parent), m_request(request), m_watchedEntities(watchedEntities), m_context(context),
      m_identityKey(identityKey), m_rowMaker(std::move(rowMaker))
{
    // Without a context nothing is connected or fetched, and the list stays empty.
    if (!context)
        return;
    connect(context, &OVManagedObjectContext::didSave, this, &OVNewContentListModel::contextChanged);
    connect(context, &OVManagedObjectContext::objectsDidChange, this, &OVNewContentListModel::contextChanged);
    refetch();
}

OVNewContentListModel::~OVNewContentListModel() = default;

void OVNewContentListModel::contextChanged(const OVContextSaveInfo &info)
{
    if (m_refetchQueued)
        return;
    bool touched = false;
    for (const QString &entity : std::as_const(m_watchedEntities))
        touched = touched || info.touchesEntityNamed(entity);
    if (!touched)
        return;
    m_refetchQueued = true;
    // A zero timer runs once control is back in the event loop, so three saves in one turn cause
    // one fetch. The flag is cleared before fetching so that a change reported during the fetch
    // can queue another.
    QTimer::singleShot(0, this, [this] {
        m_refetchQueued = false;
        refetch();
    });
}

void OVNewContentListModel::refetch()
{
    if (!m_context)
        return;
    OVError error;
    QList<OVManagedObject *> objects = m_context->executeFetchRequest(m_request, &error);
    if (!error.title().isEmpty()) {
        // The shown list stays as it was.
        OVLog::error(QStringLiteral("New content: fetch of %1 failed: %2").arg(m_request.entityName(), error.text()));
        return;
    }
    beginResetModel();
    m_objects = std::move(objects);
    // The cache is keyed by row number, so it must go together with the old objects; otherwise row
    // 2 would show whatever stood there before.
    m_contents.clear();
    endResetModel();
    // Sent after the reset, so a receiver that calls count() gets the new number.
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
        // The row check above guarantees an object here.
        return objectAt(index.row())->valueForKey(m_identityKey);
    default:
        return {};
    }
}
