#pragma once

#include "home/screens/OVNewContentRowContent.h"

#include <QAbstractListModel>
#include <QHash>
#include <functional>

class OVFetchRequest;
class OVFetchedResultsController;
class OVManagedObject;
class OVManagedObjectContext;

// One live list of the new-content sheet: the objects of a fetch in the main context, fetched
// again after every save that touches the entity, each shown through the page's row. Rows are
// worked out only when asked for (a list may hold every document of a large library). Main
// thread only.
class OVNewContentListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { ContentRole = Qt::UserRole + 1, IdentityRole };
    using RowMaker = std::function<OVNewContentRowContent(OVManagedObject *object)>;

    OVNewContentListModel(const OVFetchRequest &request, OVManagedObjectContext *context, const QString &identityKey,
                          RowMaker rowMaker, QObject *parent = nullptr);
    ~OVNewContentListModel() override;

    int count() const;
    OVManagedObject *objectAt(int row) const;
    OVNewContentRowContent contentAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

Q_SIGNALS:
    void countChanged(int count);

private:
    void refetch();

    OVFetchedResultsController *m_controller;
    QString m_identityKey;
    RowMaker m_rowMaker;
    QList<OVManagedObject *> m_objects;
    mutable QHash<int, OVNewContentRowContent> m_contents;
};
