// A briefing's data transfer table ("dataTransferTable.xml" in the package) and the XPath
// expressions it names, applied from one briefing's flight data to the next one's.
#include "support/FuzzSupport.h"

#include "briefings/model/BriefingDataTransfer.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLNode.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QString folder = FuzzSupport::path(QStringLiteral("briefing-transfer"));
    QDir().mkpath(folder);
    FuzzSupport::writeFile(QDir(folder).filePath(BriefingDataTransfer::transferTableFileName()), FuzzSupport::bytes(data, size));
    const std::optional<OVXMLDocument> table = BriefingDataTransfer::readTransferDataTableXmlInFolder(folder);
    if (!table)
        return 0;
    // The expressions are the children of the table's Document elements, as the transfer reads them.
    QStringList xpaths;
    for (const OVXMLNode &node : table->nodesForXPath(QStringLiteral("//Document"))) {
        for (const OVXMLNode &child : node.children()) {
            if (child.isElement() && xpaths.size() < 50)
                xpaths << child.stringValue().trimmed();
        }
    }
    xpaths.removeAll(QString());
    const QString source = QDir(folder).filePath(QStringLiteral("source.xml"));
    const QString target = QDir(folder).filePath(QStringLiteral("target.xml"));
    FuzzSupport::writeFile(source, "<OFP><Flight><Number>LH400</Number><Fuel unit=\"kg\">4200</Fuel></Flight><Notes>n</Notes></OFP>");
    FuzzSupport::writeFile(target, "<OFP><Flight><Number/><Fuel unit=\"kg\"/></Flight></OFP>");
    OVError error;
    BriefingDataTransfer::writeXPathArray(xpaths, target, source, &error);
    return 0;
}
