#pragma once

#include "module/OVSynchronizeModule.h"
#include "network/OVConnectionDelegate.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

class DeploymentItem;
class OVManagedObjectContext;
class OVSOAPConnection;
class OVXMLNode;

// One catalogue entry as the first-generation answer gives it; empty until read.
struct XMLDeploymentItem
{
    QString tiPadAppTitle;
    QString tiPadAppID;
    QString tAppLink;
    QString tIconFile;
    QString tUpdateRuntime;
    QString tRevisionNo;
    QString tiPadAppType;
    QString tUpdateName;
    QString tBundleVersion;
    QString tAppComment;
    QDateTime tinstallDate;
    bool tinstalled = false;
    QString tAppEntryID;
    QDateTime tModifiedDate;
};

// The synchronisation of the applications catalogue. Against a first-generation server it asks
// the management service for "GetUpdates", reads every child of each "iPadApps" element as one
// entry (element names in any letter case), stores each as a DeploymentItem filed into the
// section of its kind, replaces an entry whose revision changed (a new release of the app itself
// is announced once), deletes the entries the answer no longer names and resets the catalogue's
// new-content count. The second generation has no catalogue: a run ends at once.
//
// An answer that is not XML or holds no "iPadApps" element at all (a fault, an HTML page) fails
// the run and leaves the catalogue as it was; an empty "iPadApps" element empties it.
class OVSynchronizeApplications : public OVSynchronizeModule, public OVConnectionDelegate
{
    Q_OBJECT
public:
    static constexpr const char *sectionLink = "-1 link";
    static constexpr const char *sectionPolicy = "0 policy";
    static constexpr const char *sectionInHouse = "1 inhouse";
    static constexpr const char *sectionRecommended = "2 recommended";
    static constexpr const char *sectionInstalled = "3 installed";

    explicit OVSynchronizeApplications(QObject *parent = nullptr);
    ~OVSynchronizeApplications() override;

    QString name() const override { return QStringLiteral("OVSynchronizeApplications"); }
    QString recentModuleReleaseIDAttributeName() const override { return QStringLiteral("recentApplicationsReleaseID"); }

    void synchronize() override;
    void ovConnectionDidFinished(OVConnection *connection) override;

    // The section code of an entry's kind (letter case ignored); none for any other kind.
    static QString sectionName(const QString &kind);
    // An install date as the service writes it ("2024-05-01T10:00:00+02:00"): the colon of the
    // zone offset (third character from the end) is cut before reading; invalid when it does not read.
    static QDateTime createDateinstallDateString(const QString &text);
    // One entry node of the answer read into a record.
    static XMLDeploymentItem deploymentItemFromNode(const OVXMLNode &node);

    // The context a run works in: made when the answer arrives and dropped with the run. A
    // context given here (not owned) is used instead, for reading an answer without a run.
    OVManagedObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(OVManagedObjectContext *context) { m_context = context; }

    // ---- On the queue of the run's context
    // Brings the catalogue in line with the answer; false (nothing changed) for an answer that is
    // no catalogue.
    bool handleData(const QByteArray &data, std::optional<OVError> *error);
    void addDeploymentItem(const XMLDeploymentItem &item);
    DeploymentItem *getDeploymentItemWithAppEntryID(const QString &appEntryID) const;
    void deleteDeploymentItemWithAppEntryID(const QString &appEntryID);
    QList<DeploymentItem *> appsAlreadyInstalled() const;

private:
    static OVError notAllowedError();
    static OVError notACatalogueError();
    void saveContext();
    void finalizeSynchronization();

    std::unique_ptr<OVManagedObjectContext> m_runContext;
    OVManagedObjectContext *m_context = nullptr;
    std::unique_ptr<OVSOAPConnection> m_connection;
    QByteArray m_allAppsData;
    QStringList m_appsInstalled;
    QStringList m_appsToInstall;
};
