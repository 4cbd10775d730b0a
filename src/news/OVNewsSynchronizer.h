#pragma once

#include "module/OVSynchronizer.h"

#include <QByteArray>
#include <QList>
#include <nlohmann/json_fwd.hpp>
#include <optional>

class OVManagedObjectContext;
class OVNews;

// The synchronisation module of the news ticker, held by the Home module. Against the
// second-generation server its metadata run fetches the news list ("news" on the news service,
// kept as news.json in the private folder) and mirrors it into OVNews and OVNewsVersion: one
// entry per item with a text "guid", its released versions ("prod", every state while testing),
// the last one read becoming the entry's lastVersion. What the list no longer names is deleted
// with its file, unless the run was cancelled, failed or already carries an error.
//
// An entry is kept only when at least one of its own versions was accepted: an item without a
// released version is not shown, whatever its place in the list.
//
// A document that is no JSON, or has no "news" member, is an error ("Read Metadata Error") and
// changes nothing. A "news" member that is no list counts as an empty list, which clears all
// news (the server lists none).
//
// The parse runs on the queue of the context it is given (the run's child context).
class OVNewsSynchronizer : public OVSynchronizer
{
    Q_OBJECT
public:
    explicit OVNewsSynchronizer(QObject *parent = nullptr);
    ~OVNewsSynchronizer() override;

    QString name() const override { return QStringLiteral("OVNewsSynchronizer"); }
    QString recentModuleReleaseIDAttributeName() const override { return QStringLiteral("recentNewsReleaseID"); }

    // GET news on the news service, with the state ("prod", or "test|prod" while testing) and the
    // versions; none without a usable server address.
    std::optional<OVURLRequest> baseRequest() const override;
    QUrl metadataFileURL() const override;
    std::optional<QUrl> serverURL() const override;
    std::optional<OVError> parseMetadata(const QByteArray &data, const ProgressHandler &progress) override;

    // The news metadata into the child context (on its queue). The progress handler is not used.
    std::optional<OVError> handleJSONData(const QByteArray &data, const ProgressHandler &progressHandler = {});
    // The same into the given context.
    std::optional<OVError> handleJSONDataInContext(const QByteArray &data, OVManagedObjectContext *context);
    // Reads the items (none: an absent list) and returns the entries kept by this read.
    QList<OVNews *> readNews(const nlohmann::json *jsonNewsArray, OVManagedObjectContext *context);

    // The body of the news service's change check: exactly "true" sets the count to 1, exactly
    // "false" to 0, no body to 0; any other text, or one that is no UTF-8, leaves it.
    static void handleCheckChangesResponseData(const std::optional<QByteArray> &data, int *newContentNewsTicker);
    std::optional<OVURLRequest> statusCheckRequest() override { return createCheckChangesRequest(); }
    void takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts) override;

    // The first-generation ticker file that an empty list removes.
    static QString newstickerFilePath();
};
