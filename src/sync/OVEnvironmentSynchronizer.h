#pragma once

#include "module/OVSynchronizer.h"

#include <QList>
#include <QMap>
#include <QVariantMap>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>

class OVServerStatus;

// The second-generation environment: the environment service's adapter list ("adapters"), the
// signed-in user's details from the identity service ("users/me") and each adapter's data
// ("adapters/<guid>/data"), combined into "environmentVars.json" (the member "User" and one member
// per adapter, named by the adapter's name). Each adapter's last data is kept in
// "EnvironmentAdaptersData/<guid>/<name>.json", so an adapter that fails falls back to what it
// delivered before.
//
// Outside names are confined: an adapter whose GUID or name is no plain file-name component
// (a separator, "..", an absolute path, longer than maximumAdapterNameLength) is refused with a
// logged error and never touches the disk. An adapter's stored file is replaced only by a body
// that parsed, written to a temporary sibling and renamed; an answer with an error status is an
// error, never data.
//
// A run uses a new instance and captures what it needs when it starts, so the instance may go
// before the run ends. The run's answers, files and completion happen on the request managers'
// threads; callers move to the main queue themselves.
class OVEnvironmentSynchronizer : public OVSynchronizer
{
    Q_OBJECT
public:
    using AdapterMap = QMap<QString, QString>; // GUID → name
    using RunCompletion = std::function<void(const QList<OVError> &adapterErrors, const std::optional<OVError> &error)>;

    static constexpr int maximumAdapterNameLength = 128;
    static constexpr int maximumAdapterCount = 256;

    explicit OVEnvironmentSynchronizer(QObject *parent = nullptr);

    QString name() const override { return QStringLiteral("OVEnvironmentSynchronizer"); }
    QString adapterDataPath() const { return m_adapterDataPath; }

    // The whole run; the completion is called once, on a background thread.
    void synchronizeWithCompletion(RunCompletion completion);

    // The change check's answer: exactly "true" → 1, exactly "false" → 0, no body → 0, anything
    // else leaves the count.
    static void handleCheckChangesResponseData(const std::optional<QByteArray> &data, OVServerStatus &status);

    // Requests, or none when the server address gives none.
    static std::optional<OVURLRequest> adapterListRequest();
    static std::optional<OVURLRequest> userDetailsRequest();
    static std::optional<OVURLRequest> adapterDataRequest(const QString &guid, const QString &name);

    // The adapter list of an answer body: adapters with string "guid" and "name" that pass the
    // confinement (others are skipped, refused ones with a logged error); a later GUID wins.
    static AdapterMap parseAdapterList(const QByteArray &data);
    static bool isAcceptableAdapter(const QString &guid, const QString &name, OVError *error = nullptr);
    // {"User": details} when the body is a JSON object, otherwise empty.
    static QVariantMap extractUserDict(const QByteArray &data);

    // The adapter's stored data, or none.
    static std::optional<nlohmann::json> getLocalStoredData(const QString &guid, const QString &name, const QString &path);
    // Parses the body and, only when it parsed, replaces the adapter's stored file; the value, or
    // none with the reason (the old file then stays).
    static std::optional<nlohmann::json> saveOrOverrideLocally(const QByteArray &data, const QString &guid,
                                                               const QString &name, const QString &path,
                                                               OVError *error = nullptr);
    static void removeObsoleteAdapterFolders(const QStringList &keeping, const QString &path);
    // Writes "environmentVars.json": the user dictionary with every adapter's data over it.
    static bool saveEnvironmentVars(const QMap<QString, nlohmann::json> &adapterData, const QVariantMap &userDict);

private:
    QString m_adapterDataPath;
};
