// A stylesheet as a server sends it (eForm and briefing pages): parsed and applied to a small form
// inside a folder of its own, with a low step limit. It may read only inside that folder and
// write nothing anywhere.
#include "support/FuzzSupport.h"

#include "platform/xml/OVXSLT.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    static const QString folder = [] {
        const QString made = FuzzSupport::path(QStringLiteral("stylesheet-form"));
        QDir().mkpath(made + QStringLiteral("/style"));
        FuzzSupport::writeFile(made + QStringLiteral("/template.xml"), "<form><field name=\"a\">1</field></form>");
        FuzzSupport::writeFile(made + QStringLiteral("/style/common.xsl"),
                               "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                               "<xsl:template name=\"row\"><td><xsl:value-of select=\".\"/></td></xsl:template></xsl:stylesheet>");
        return made;
    }();
    // A stylesheet that loops is stopped quickly; the fuzzer's own time-out is for real hangs.
    OVXSLT::setOperationLimit(200000);
    const QByteArray styleSheet = FuzzSupport::bytes(data, size);
    OVXSLT::transformDataWithStyleSheetData("<form><field name=\"a\">1</field><field name=\"b\">2</field></form>", styleSheet,
                                            folder + QStringLiteral("/style"), {{QStringLiteral("title"), QStringLiteral("T")}});
    // Nothing is ever written beside the form.
    if (QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() != 2)
        std::abort();
    return 0;
}
