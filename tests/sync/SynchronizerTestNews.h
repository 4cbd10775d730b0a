/*
 * Gives OVSynchronizer the addresses and the parser of a small test service and counts how many
 * parses are under way at once. The overrides name the metadata file, the server and the request,
 * while parseMetadata() turns the document into rows.
 */
#pragma once

#include "core/OVPathUtilities.h"
#include "module/OVSynchronizer.h"
#include "support/operator/OperatorServer.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <nlohmann/json.hpp>

// A module synchronizer of the test service "news": its metadata is {"items": [{"id": "..."}]};
// the parsed ids become its rows only when the whole document was read.
class SynchronizerTestNews : public OVSynchronizer
{
public:
    QString recentModuleReleaseIDAttributeName() const override { return QStringLiteral("recentTestNewsReleaseID"); }
    QUrl metadataFileURL() const override
    {
        return QUrl::fromLocalFile(OVPathUtilities::orvantaPrivateFolderPath() + QStringLiteral("/news.json"));
    }
    std::optional<QUrl> serverURL() const override
    {
        return QUrl(QStringLiteral("http://news.acme.") + OperatorServer::host());
    }
    std::optional<OVURLRequest> baseRequest() const override
    {
        // Keeps what the base request carries and changes only its address.
        std::optional<OVURLRequest> request = OVSynchronizer::baseRequest();
        request->setUrl(QUrl(serverURL()->toString() + QStringLiteral("/metadata")));
        return request;
    }
    std::optional<OVError> parseMetadata(const QByteArray &data, const ProgressHandler &) override
    {
        // Counted in before the delay and out after it: calls one after another each see 1, a
        // second one that overlaps sees 2.
        const int running = ++parsing;
        maxParsing = std::max(maxParsing.load(), running);
        QThread::msleep(parseDelayMs);
        --parsing;
        OVError error;
        const std::optional<nlohmann::json> document = parseMetadataJSON(data, &error);
        if (!document)
            return error;
        const nlohmann::json *items = requiredMember(*document, "items", ArrayMember, &error);
        if (!items)
            return error;
        QStringList parsed;
        for (const nlohmann::json &item : *items) {
            const nlohmann::json *id = requiredMember(item, "id", StringMember, &error);
            if (!id)
                return error;
            parsed.append(QString::fromStdString(id->get<std::string>()));
        }
        // An empty items array is valid and empties the rows.
        rows = parsed;
        return std::nullopt;
    }

    QStringList rows;
    std::atomic<int> parsing{0};
    std::atomic<int> maxParsing{0};
    // Milliseconds. Not atomic like the counters, so set it before a parse starts.
    int parseDelayMs = 0;
};

