#include "documentation/search/OVReadIndexOperation.h"

#include "documentation/search/OVIndexDatabase.h"
#include "model/OVIndexItem.h"

#include <QFile>
#include <QStringDecoder>

std::optional<QString> OVReadIndexOperation::indexFileContent() const
{
    if (indexFilePath().isEmpty())
        return QString();
    QFile file(indexFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void OVReadIndexOperation::body()
{
    const std::optional<QString> content = indexFileContent();
    if (!content) {
        setError(OVError(OVError::appDomain(), -1, QStringLiteral("Error"), QStringLiteral("Could not read index file")));
    } else if (!indexDatabase()) {
        setError(OVError(OVError::appDomain(), OVIndexDatabase::ErrorNotOpen, QStringLiteral("Error"),
                         QStringLiteral("The index database is not open")));
    } else {
        OVError error;
        if (!indexDatabase()->writeEntry(indexItem()->ovUIID(), indexItem()->indexType(), indexItem()->indexMetadata(),
                                         *content, &error, m_commit))
            setError(error);
    }
    notifyFinishOperation();
}
