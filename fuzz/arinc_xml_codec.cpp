// The typed readers of flight-folder XML values: every attribute and child element of a parsed
// document read as each kind of value, each element's kept content taken out with its entities
// expanded, and that text read back into a written element, as a flight folder's round trip does.
#include "support/FuzzSupport.h"

#include "model/arinc/ArincXMLCodec.h"
#include "platform/xml/OVXMLDocument.h"

namespace {

void readAttribute(const OVXMLElement &element, const QString &name)
{
    ArincXMLCodec::stringAttributeOrNilForName(element, name);
    ArincXMLCodec::idREFAttributeOrNilForName(element, name);
    ArincXMLCodec::anyURIAttributeOrNilForName(element, name);
    ArincXMLCodec::intAttributeOrNilForName(element, name);
    ArincXMLCodec::booleanAttributeOrNilForName(element, name);
    ArincXMLCodec::decimalAttributeOrNilForName(element, name);
    ArincXMLCodec::decimalNumberAttributeOrNilForName(element, name);
    ArincXMLCodec::resetCommandsAttributeOrNilForName(element, name);
    ArincXMLCodec::changeValueAttributeOrNilForName(element, name);
    ArincXMLCodec::dateTimeAttributeOrNilForName(element, name);
    ArincXMLCodec::dateAttributeOrNilForName(element, name);
}

void readChild(const OVXMLElement &element, const QString &name)
{
    ArincXMLCodec::elementOrNilForName(element, name);
    ArincXMLCodec::stringElementOrNilForName(element, name);
    ArincXMLCodec::intElementOrNilForName(element, name);
    ArincXMLCodec::booleanElementOrNilForName(element, name);
    ArincXMLCodec::dateElementOrNilForName(element, name);
    ArincXMLCodec::childElements(element, name);
}

// Reads the element and, breadth first, the elements below it; at most limit elements in all.
void readElements(const OVXMLElement &root, int limit)
{
    QList<OVXMLElement> queue{root};
    for (qsizetype next = 0; next < queue.size() && next < limit; ++next) {
        const OVXMLElement element = queue.at(next);
        QStringList attributeNames;
        for (const OVXMLNode &attribute : element.attributes()) {
            attributeNames << attribute.name();
            readAttribute(element, attribute.name());
        }
        for (const OVXMLNode &child : element.children()) {
            if (!child.isElement())
                continue;
            readChild(element, child.localName());
            queue << child.toElement();
        }
        // The kept content of the element, and that text carried into a written element.
        const QString nested = ArincXMLCodec::nestedXMLStringOfElement(element);
        OVXMLDocument written(OVXMLElement::elementWithName(QStringLiteral("Written")));
        OVXMLElement target = written.rootElement();
        OVError error;
        ArincXMLCodec::appendNestedXML(target, nested, attributeNames.mid(0, 1), &error);
        written.XMLData();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    OVError error;
    const OVXMLDocument document(bytes, 0, &error);
    if (document.isNull() || document.rootElement().isNull())
        return 0;
    readElements(document.rootElement(), 64);
    // The value conversions on the first texts the document holds.
    const QString text = document.rootElement().stringValue().left(256);
    ArincXMLCodec::dateFromXMLString(text);
    ArincXMLCodec::intFromText(text);
    ArincXMLCodec::booleanFromText(text);
    ArincXMLCodec::decimalFromText(text);
    ArincXMLCodec::decimalNumberFromText(text);
    return 0;
}
