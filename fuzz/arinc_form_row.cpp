// A filled-form row as a peer sends it and the local form file it is merged into: the row's
// JSON read as the store hands it over, its Base64 field names decoded into form values, those
// values made into the page script's literal, and the form file's text read whatever encoding it
// claims, then made to declare UTF-8.
#include "support/FuzzSupport.h"

#include "store/forms/OVPeerStoreArincDocumentXMLManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray bytes = FuzzSupport::bytes(data, size);

    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject()) {
        const QVariantMap values = OVPeerStoreArincDocumentXMLManager::formValuesOfRow(document.object().toVariantMap());
        bool ok = false;
        const QString literal = OVPeerStoreArincDocumentXMLManager::scriptLiteralForValues(values, &ok);
        // Nothing in the literal may end the script element it is written into.
        if (ok && (literal.contains(QLatin1String("</")) || literal.contains(QChar(0x2028)) || literal.contains(QChar(0x2029))))
            std::abort();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            OVPeerStoreArincDocumentXMLManager::fieldNameForKey(it.key());
    }

    const QString file = FuzzSupport::path(QStringLiteral("form.xml"));
    if (FuzzSupport::writeFile(file, bytes)) {
        if (const std::optional<QString> text = OVPeerStoreArincDocumentXMLManager::readXMLText(file))
            OVPeerStoreArincDocumentXMLManager::withUTF8Declaration(*text);
    }
    return 0;
}
