#pragma once

#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "platform/store/OVFetchedResultsSectionInfo.h"
#include "platform/store/OVIndexPath.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/foundation/OVError.h"

#include <QObject>
#include <QPointer>

// The objects of a fetch for a list screen, split into sections by a key path, kept current:
// after every save (or child push) of its context that touches the entity it fetches again and
// tells its delegate what was inserted, deleted, moved and updated, by index path.
// The request should sort by the section key first.
class OVFetchedResultsController : public QObject
{
    Q_OBJECT
public:
    OVFetchedResultsController(const OVFetchRequest &request, OVManagedObjectContext *context,
                               const QString &sectionNameKeyPath = {}, QObject *parent = nullptr);

    const OVFetchRequest &fetchRequest() const { return m_request; }
    // Changing the request takes effect at the next performFetch.
    void setFetchRequest(const OVFetchRequest &request) { m_request = request; }
    OVManagedObjectContext *managedObjectContext() const { return m_context; }
    const QString &sectionNameKeyPath() const { return m_sectionKeyPath; }

    void setDelegate(OVFetchedResultsControllerDelegate *delegate) { m_delegate = delegate; }
    OVFetchedResultsControllerDelegate *delegate() const { return m_delegate; }

    bool performFetch(OVError *error = nullptr);
    QList<OVManagedObject *> fetchedObjects() const;
    const QList<OVFetchedResultsSectionInfo> &sections() const { return m_sections; }
    OVManagedObject *objectAtIndexPath(const OVIndexPath &indexPath) const;
    // The objects of a section and its name; 0 and empty for a section there is not.
    int numberOfObjectsInSection(int section) const;
    QString nameOfSection(int section) const;
    OVIndexPath indexPathForObject(const OVManagedObject *object) const;

Q_SIGNALS:
    void contentChanged();

private:
    void contextChanged(const OVContextSaveInfo &info);
    QList<OVFetchedResultsSectionInfo> sectionsFor(const QList<OVManagedObject *> &objects) const;

    OVFetchRequest m_request;
    QPointer<OVManagedObjectContext> m_context;
    QString m_sectionKeyPath;
    OVFetchedResultsControllerDelegate *m_delegate = nullptr;
    QList<OVFetchedResultsSectionInfo> m_sections;
    bool m_fetched = false;
};
