// Documents as the in-document search reads them: any bytes, read as lenient HTML whatever the
// file's type, searched for a text. The input's first line is the search text, the rest the file.
#include "support/FuzzSupport.h"

#include "documentation/search/OVFileReaderOperation.h"

#include <QTemporaryFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray input = FuzzSupport::bytes(data, size);
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray search = lineEnd < 0 ? QByteArray("a") : input.left(std::min<qsizetype>(lineEnd, 64));
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(lineEnd < 0 ? input : input.mid(lineEnd + 1));
    file.flush();
    OVFileReaderOperation operation(file.fileName());
    operation.setSearchString(QString::fromUtf8(search));
    operation.main();
    if (const auto result = operation.searchResult())
        (void)result->searchText;
    return 0;
}
