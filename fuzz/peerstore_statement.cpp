// Statements of the store's query language: parsed, and run with arguments against a real store
// file. The input is the statement text, a NUL byte, then the JSON of the arguments.
#include "support/FuzzSupport.h"

#include "platform/peerstore/OVPeerStoreDocumentStore.h"
#include "platform/peerstore/OVPeerStoreStatement.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    static OVPeerStoreDocumentStore *store = [] {
        auto *documents = new OVPeerStoreDocumentStore;
        QDir().mkpath(FuzzSupport::path(QStringLiteral("peerstore")));
        documents->open(FuzzSupport::path(QStringLiteral("peerstore/statements.sqlite")));
        documents->setMaximumDocumentBytes(64 * 1024);
        return documents;
    }();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    const qsizetype split = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QVariantMap arguments =
        split < 0 ? QVariantMap() : QJsonDocument::fromJson(bytes.mid(split + 1)).object().toVariantMap();
    if (!OVPeerStoreStatement::parse(text))
        return 0;
    store->execute(text, arguments);
    // Keep the file small across inputs.
    store->execute(QStringLiteral("EVICT FROM c"), {});
    return 0;
}
