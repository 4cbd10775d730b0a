#pragma once

#include "module/OVSynchronizeModule.h"
#include "sync/OVEnvironmentVarsRequesting.h"

#include <QByteArray>
#include <QMutex>
#include <QVariantMap>
#include <memory>
#include <optional>

class OVEnvironmentSynchronizer;
class OVServerStatus;
class OVXMLElement;

// The synchronisation module of the environment variables. Against a first-generation server it
// fetches them with "GetEnvironmentVars" in a run's metadata step and keeps the answer waiting in
// "environmentVarsTemp.plist"; its module step moves that set over "environmentVars.plist", or,
// when none is waiting, takes the environment section of the menu XML. Against a
// second-generation server its module step runs an OVEnvironmentSynchronizer, which also answers
// the server's change check for it.
//
// The server's XML becomes a dictionary by the "type" attribute of each element ("dict" or
// "dictionary", "array", anything else a text). Nesting deeper than maximumParseDepth is refused
// as a whole, so a hostile answer can neither exhaust the stack nor leave half a section.
//
// synchronize() and its steps run on the main thread; the fetch's answer is parsed on the request
// manager's thread, and the module takes it, and the completion runs, on the main queue.
// environmentVars is guarded by a lock of its own.
class OVSynchronizeEnvironment : public OVSynchronizeModule, public OVEnvironmentVarsRequesting
{
    Q_OBJECT
public:
    static constexpr int maximumParseDepth = 64;

    explicit OVSynchronizeEnvironment(QObject *parent = nullptr);
    ~OVSynchronizeEnvironment() override;

    QString name() const override { return QStringLiteral("OVSynchronizeEnvironment"); }

    void synchronize() override;
    void stop() override {}

    // The first-generation fetch; the completion runs on the main queue with the error, or none.
    void requestEnvironmentVarsWithCompletionHandler(std::function<void(const std::optional<OVError> &error)> completion) override;
    // Parses an answer body into environmentVars and writes "environmentVarsTemp.plist"; false
    // (and the reason) when the body holds no usable environment section.
    bool handleEnvironmentResponseData(const QByteArray &data, OVError *error = nullptr);

    void synchronizeOldBackend();
    void synchronizeGetEnvironment();
    void synchronizePutEnvironment() {}
    void synchronizeOrvanta20();
    // Parses environmentData (the menu XML) and writes "environmentVars.plist".
    void handleData();
    void finalizeSynchronization();
    void resetNewContentServerStatus();

    // The value of one element, added under its name to a dictionary or appended to a list;
    // false when the element nests deeper than the limit.
    static bool parseElement(const OVXMLElement &element, QVariant &container, int depth = 0);
    static bool isDictionary(const OVXMLElement &element);
    static bool isArray(const OVXMLElement &element);
    // The environment section of an XML body: the first "EnvironmentVars" element, or the first
    // one under "OrvantaContent" (the menu XML), as a value; none when there is no section or it
    // nests too deep (error set).
    static std::optional<QVariant> parseEnvironmentSection(const QByteArray &data, bool inMenu, OVError *error = nullptr);

    void readFromPlistFile();
    bool writeToPlistFile(const QString &path) const;

    QVariantMap environmentVars() const;
    void setEnvironmentData(const QByteArray &data) { m_environmentData = data; }

    // The second-generation change check, lent to the server-status check.
    std::shared_ptr<OVEnvironmentSynchronizer> environmentSynchronizer();
    void handleCheckChangesResponseData(const std::optional<QByteArray> &data, OVServerStatus &status);
    std::optional<OVURLRequest> statusCheckRequest() override;
    void takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts) override;

private:
    // The fetched section becomes the "EnvironmentVars" entry and waits in the temp plist.
    void storeFetchedSection(const QVariant &section);

    mutable QMutex m_lock;
    QVariantMap m_environmentVars;
    QByteArray m_environmentData;
    std::shared_ptr<OVEnvironmentSynchronizer> m_environmentSynchronizer;
};
