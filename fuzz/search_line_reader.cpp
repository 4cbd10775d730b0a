// Index files as the line reader reads them back: lines cut across its read chunks, carriage
// returns, text that is not UTF-8 and no final line feed.
#include "support/FuzzSupport.h"

#include "documentation/search/OVFileReader.h"

#include <QTemporaryFile>
#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(FuzzSupport::bytes(data, size));
    file.flush();
    const std::unique_ptr<OVFileReader> reader = OVFileReader::readerWithFileAtURL(QUrl::fromLocalFile(file.fileName()));
    if (!reader)
        return 0;
    reader->enumerateLinesWithBlock([](qint64, const QString &) {}, [](qint64) {});
    reader->waitUntilDone();
    return 0;
}
