#pragma once

#include "home/screens/OVNewContentRowContent.h"

#include <QAbstractListModel>
#include <QHash>
#include <functional>

#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QPointer>

class OVManagedObject;

// One live list of the new-content sheet: the objects of a fetch in the main context, fetched
// again after every change of the context that touches one of the watched entities (the listed
// entity and those its filter reaches through, as a document's versions), so an object enters
// or leaves as soon as the change reaches the context. Changes of one turn of the event loop
// make one fetch. Rows are worked out only when asked for (a list may hold every document of a
// large library). Main thread only.
class OVNewContentListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { ContentRole = Qt::UserRole + 1, IdentityRole };
    using RowMaker = std::function<OVNewContentRowContent(OVManagedObject *object)>;

    OVNewContentListModel(const OVFetchRequest &request, const QStringList &watchedEntities, OVManagedObjectContext *context,
                          const QString &identityKey, RowMaker rowMaker, QObject *parent = nullptr);
    ~OVNewContentListModel() override;

    int count() const;
    OVManagedObject *objectAt(int row) const;
    OVNewContentRowContent contentAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

Q_SIGNALS:
    void countChanged(int count);

private:
    void contextChanged(const OVContextSaveInfo &info);
    void refetch();

    OVFetchRequest m_request;
    QStringList m_watchedEntities;
    QPointer<OVManagedObjectContext> m_context;
    bool m_refetchQueued = false;
    QString m_identityKey;
    RowMaker m_rowMaker;
    QList<OVManagedObject *> m_objects;
    mutable QHash<int, OVNewContentRowContent> m_contents;
};
