// The environment variables as servers and pages deliver them: the first generation's SOAP or
// menu XML section, the second generation's adapter list, user details and adapter data, a page's
// JSON value and a JSONPath expression evaluated over the environment.
#include "support/FuzzSupport.h"

#include "sync/OVEnvironmentSynchronizer.h"
#include "sync/OVEnvironmentVars.h"
#include "sync/OVJSONPath.h"
#include "sync/OVSynchronizeEnvironment.h"

#include <nlohmann/json.hpp>

namespace {

const char *const environmentReadersDocument = R"({"EnvironmentVars": {"User": {"TLC": "JDO", "Ratings": ["A320", "A321"]},
  "Stations": [{"code": "FRA"}, {"code": "MUC"}]}, "Crew": {"base": "FRA"}})";

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray body = FuzzSupport::bytes(data, size);

    OVSynchronizeEnvironment::parseEnvironmentSection(body, false);
    OVSynchronizeEnvironment::parseEnvironmentSection(body, true);

    OVEnvironmentSynchronizer::parseAdapterList(body);
    OVEnvironmentSynchronizer::extractUserDict(body);
    const QString folder = FuzzSupport::path(QStringLiteral("adapters"));
    if (OVEnvironmentSynchronizer::saveOrOverrideLocally(body, QStringLiteral("guid"), QStringLiteral("Adapter"), folder))
        OVEnvironmentSynchronizer::getLocalStoredData(QStringLiteral("guid"), QStringLiteral("Adapter"), folder);

    static const nlohmann::json document = nlohmann::json::parse(environmentReadersDocument);
    if (const std::optional<nlohmann::json> value = OVEnvironmentVars::parseJSON(body)) {
        OVEnvironmentVars::variantFromJSON(*value);
        for (const char *expression : {"$..*", "$..[0]", "$.*[-1:]", "$..TLC"})
            OVJSONPath::compile(QString::fromLatin1(expression))->evaluate(*value);
    }
    if (const std::optional<OVJSONPath> path = OVJSONPath::compile(QString::fromUtf8(body)))
        path->evaluate(document);
    return 0;
}
