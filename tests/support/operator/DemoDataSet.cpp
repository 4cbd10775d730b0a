#include "support/operator/DemoDataSet.h"

#include "briefings/model/BriefingPackage.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/files/OVZipArchive.h"
#include "support/operator/OperatorApplicationsService.h"
#include "support/operator/OperatorBriefingService.h"
#include "support/operator/OperatorChangesService.h"
#include "support/operator/OperatorDocumentService.h"
#include "support/operator/OperatorEFormFirstGenService.h"
#include "support/operator/OperatorEFormService.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorIdentityProvider.h"
#include "support/operator/OperatorNewsService.h"
#include "support/operator/OperatorNotificationService.h"
#include "support/operator/OperatorServer.h"
#include "support/operator/OperatorSystemFileService.h"
#include "support/operator/OperatorWeblinkService.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <functional>

namespace {

// One published version of a document: the file made once in content/ and what the folders
// document says of it.
struct DemoVersion
{
    const char *guid;
    const char *revision;
    const char *createdAt;
    const char *fileName; // in content/
    const char *comment;
};

struct DemoDocument
{
    const char *guid;
    const char *folderGuid;
    const char *title;
    const char *priority;
    bool confirmable;
    QList<DemoVersion> versions; // oldest first
    const char *type = "pdf"; // "pdf", "htmlzip" or "epub"
};

struct DemoFolder
{
    const char *guid;
    const char *parentGuid; // "" for a top folder
    const char *title;
    int sortOrder;
};

const QList<DemoFolder> &demoFolders()
{
    static const QList<DemoFolder> folders = {
        {"f-manuals", "", "Manuals", 1},
        {"f-operations", "f-manuals", "Operations", 1},
        {"f-notices", "", "Crew Notices", 2},
        {"f-memo", "", "Crew Memo", 3},
    };
    return folders;
}

const QList<DemoDocument> &demoDocuments()
{
    static const QList<DemoDocument> documents = {
        {"d-om-a", "f-manuals", "Operations Manual Part A", "high", true,
         {{"v-om-a-1", "Rev 1", "2026-01-05T08:00:00.000Z", "om-a-rev1.pdf", "First issue"},
          {"v-om-a-2", "Rev 2", "2026-03-01T08:00:00.000Z", "om-a-rev2.pdf", "Fuel policy revised"}}},
        {"d-mel", "f-operations", "Minimum Equipment List", "mid", false,
         {{"v-mel-1", "Rev 7", "2026-02-10T08:00:00.000Z", "mel-rev7.pdf", "Quarterly revision"}}},
        {"d-notice-deicing", "f-notices", "Winter Operations and De-icing", "mid", true,
         {{"v-notice-deicing-1", "1", "2026-02-20T08:00:00.000Z", "notice-deicing.pdf", "Season 2026"}}},
        {"d-safety", "f-operations", "Cabin Safety Procedures", "mid", false,
         {{"v-safety-1", "2", "2026-02-01T08:00:00.000Z", "cabin-safety.zip", "HTML edition"}}, "htmlzip"},
        {"d-memo-roster", "f-memo", "Winter Roster Memo", "low", false,
         {{"v-memo-roster-1", "1", "2026-02-25T08:00:00.000Z", "memo-roster.pdf", "From crew control"}}},
        {"d-phrasebook", "f-manuals", "Radiotelephony Phrasebook", "low", false,
         {{"v-phrasebook-1", "1", "2026-01-20T08:00:00.000Z", "phrasebook.epub", "First edition"}}, "epub"},
    };
    return documents;
}

// The pages of each demo PDF: a title and a few paragraphs, enough to read and to search.
struct DemoPDFText
{
    const char *fileName;
    const char *title;
    QStringList paragraphs;
};

const QList<DemoPDFText> &demoPDFTexts()
{
    static const QList<DemoPDFText> texts = {
        {"om-a-rev1.pdf", "Operations Manual Part A - Revision 1",
         {QStringLiteral("1. General. This manual is issued by the demo operator for the crews of its fleet."),
          QStringLiteral("2. Fuel policy. Every flight carries trip fuel, contingency fuel of five per cent and final reserve fuel."),
          QStringLiteral("3. Flight preparation. The commander reviews the briefing package before departure.")}},
        {"om-a-rev2.pdf", "Operations Manual Part A - Revision 2",
         {QStringLiteral("1. General. This manual is issued by the demo operator for the crews of its fleet."),
          QStringLiteral("2. Fuel policy (revised). Contingency fuel is three per cent of trip fuel, at least five minutes of holding."),
          QStringLiteral("3. Flight preparation. The commander reviews the briefing package before departure."),
          QStringLiteral("4. Revision record. Revision 2 replaces the fuel policy of revision 1.")}},
        {"mel-rev7.pdf", "Minimum Equipment List - Revision 7",
         {QStringLiteral("21-01 Air conditioning pack: one may be inoperative, flight level limited to FL310."),
          QStringLiteral("30-02 Wing anti-ice: must be operative for flight into known icing conditions."),
          QStringLiteral("34-05 Weather radar: may be inoperative for day flights clear of thunderstorms.")}},
        {"notice-deicing.pdf", "Crew Notice - Winter Operations and De-icing",
         {QStringLiteral("Holdover times start with the beginning of the final de-icing or anti-icing step."),
          QStringLiteral("Before take-off the commander confirms a clean aircraft with the de-icing crew."),
          QStringLiteral("Read and confirm this notice before your next flight.")}},
        {"memo-roster.pdf", "Crew Memo - Winter Roster",
         {QStringLiteral("The winter roster for December to February is published in the crew portal."),
          QStringLiteral("Standby duties start at the home base; report to crew control on arrival."),
          QStringLiteral("Swap requests reach crew control at least 72 hours before the first duty.")}},
        {"brief-ofp.pdf", "Operational Flight Plan DM101 FRA-ZRH",
         {QStringLiteral("Flight DM101, Frankfurt (EDDF) to Zurich (LSZH), aircraft D-ADMO, A320."),
          QStringLiteral("Trip fuel 2100 kg, contingency 100 kg, alternate LSGG 1300 kg, final reserve 1100 kg, block 4800 kg."),
          QStringLiteral("Route: SOBRA T163 TEDGO Z69 ROLSA, flight level 340.")}},
        {"brief-notam.pdf", "NOTAM DM101",
         {QStringLiteral("EDDF A1234/26: runway 07C/25C closed 2200-0500."),
          QStringLiteral("LSZH B0567/26: taxiway E closed between E4 and E6.")}},
        {"brief-weather.pdf", "Weather DM101",
         {QStringLiteral("METAR EDDF 190620Z 25008KT 9999 FEW030 04/01 Q1021 NOSIG"),
          QStringLiteral("TAF LSZH 190500Z 1906/2012 24010KT 9999 SCT035 BECMG 1912/1914 BKN025")}},
    };
    return texts;
}

// The flight folder of the demo briefing: three documents, each in a sub-folder whose topic the
// briefing definition maps to a section of its own.
QByteArray demoEffXml()
{
    return QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<EFUSUB xmlns="http://aeec.aviation-ia.net/633" fullPackage="1" state="released" templateReference="Standard">
  <M633Header timestamp="2026-12-19T05:00:00+0000" versionNumber="1.10"/>
  <M633SupplementaryHeader>
    <Aircraft aircraftRegistration="D-ADMO" aircraftType="A320"/>
    <Flight flightOriginDate="2026-12-20" scheduledTimeOfDeparture="2026-12-20T07:30:00+0000" flightNumber="DM101">
      <FlightIdentification><FlightNumber airlineIATACode="DM" number="101"/></FlightIdentification>
      <DepartureAirport airportICAOCode="EDDF"/>
      <ArrivalAirport airportICAOCode="LSZH"/>
    </Flight>
  </M633SupplementaryHeader>
  <SubFolder title="Briefing" mandatory="true">
    <SubFolder title="Flight plan">
      <Topic name="OFP"/>
      <Document id="OFP" type="application/pdf" file="ofp.pdf" title="Operational flight plan" mandatory="1" constraint="read" status="final">
        <Topic name="OFP"/>
      </Document>
    </SubFolder>
    <SubFolder title="NOTAM">
      <Topic name="NOTAM"/>
      <Document id="NOTAM" type="application/pdf" file="notam.pdf" title="NOTAM" status="final">
        <Topic name="NOTAM"/>
      </Document>
    </SubFolder>
    <SubFolder title="Weather">
      <Topic name="MET"/>
      <Document id="MET" type="application/pdf" file="weather.pdf" title="Weather" status="final">
        <Topic name="MET"/>
      </Document>
    </SubFolder>
  </SubFolder>
</EFUSUB>
)");
}

QString demoMD5(const QByteArray &bytes)
{
    return QString::fromLatin1(OVCrypto::md5(bytes).toHex());
}

QByteArray demoJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The definition's validation page: the demo briefing has no required inputs, so it passes.
QByteArray demoFinalizePage()
{
    return QByteArray("<!DOCTYPE html><html><head><title>Finalize</title></head><body><h1>Finalize briefing</h1>"
                      "<p>All required inputs are set.</p>"
                      "<script>window.globalIsValid = true; window.validationFinished = true;</script></body></html>");
}

QByteArray demoMappingXml()
{
    return QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<Mapping><Groups>
 <Group groupID="1" name="Flight"><Sections>
  <Section sectionID="10" name="Operational Flight Plan" filename="ofp" type="application/pdf" ovViewer="pdf"><Topics><Topic name="^OFP"/></Topics></Section>
  <Section sectionID="11" name="NOTAM" filename="notam" type="application/pdf" ovViewer="pdf"><Topics><Topic name="^NOTAM"/></Topics></Section>
 </Sections></Group>
 <Group groupID="2" name="Weather"><Sections>
  <Section sectionID="12" name="Weather" filename="weather" type="application/pdf" ovViewer="pdf"><Topics><Topic name="^MET"/><Topic name="^TAF"/></Topics></Section>
 </Sections></Group>
</Groups></Mapping>
)");
}

QByteArray demoEFormTemplate()
{
    return QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="style/form.xsl"?>
<CabinDefect><Flight/><Seat/><Description/></CabinDefect>
)");
}

QByteArray demoEFormStylesheet()
{
    return QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
 <xsl:template match="/CabinDefect">
  <html><body><h1>Cabin defect report</h1>
   <form>
    <p>Flight <input name="Flight" value="{Flight}"/></p>
    <p>Seat <input name="Seat" value="{Seat}"/></p>
    <p>Description <textarea name="Description"><xsl:value-of select="Description"/></textarea></p>
   </form>
  </body></html>
 </xsl:template>
</xsl:stylesheet>
)");
}

QByteArray demoNewsPage(const QString &title, const QString &text)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body><h1>%1</h1><p>%2</p></body></html>")
        .arg(title.toHtmlEscaped(), text.toHtmlEscaped())
        .toUtf8();
}

// An HTML-zip document: a manifest naming its index and pages, and the pages.
QList<QPair<QString, QByteArray>> demoSafetyZip()
{
    auto page = [](const char *title, const char *body) {
        return QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title + "</title></head><body><h1>" + title
               + "</h1>" + body + "</body></html>";
    };
    return {
        {QStringLiteral("manifest.xml"),
         QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest index=\"index.html\" displayName=\"Cabin Safety Procedures\">"
                           "<item href=\"index.html\"/><item href=\"evacuation.html\"/><item href=\"smoke.html\"/></manifest>\n")},
        {QStringLiteral("index.html"), page("Cabin Safety Procedures",
                                            "<p>Contents: <a href=\"evacuation.html\">Evacuation</a>, <a href=\"smoke.html\">Smoke and fire</a>.</p>")},
        {QStringLiteral("evacuation.html"), page("Evacuation", "<p>Assess the exits, open them on the command, shout the commands until the cabin is clear.</p>")},
        {QStringLiteral("smoke.html"), page("Smoke and fire", "<p>Locate the source, inform the flight deck, fight the fire with the nearest extinguisher.</p>")},
    };
}

// A small ePub 3 book with an ePub 2 table of contents beside its navigation document.
QList<QPair<QString, QByteArray>> demoPhrasebook()
{
    auto chapter = [](const char *title, const char *body) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>") + title
               + "</title></head><body><h1>" + title + "</h1>" + body + "</body></html>\n";
    };
    return {
        {QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip")},
        {QStringLiteral("META-INF/container.xml"),
         QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                           "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>\n")},
        {QStringLiteral("OEBPS/content.opf"),
         QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\">"
                           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier id=\"id\">urn:uuid:6f1c2d3e-demo-phrasebook</dc:identifier>"
                           "<dc:title>Radiotelephony Phrasebook</dc:title><dc:language>en</dc:language><dc:creator>Demo Operator</dc:creator>"
                           "<meta property=\"dcterms:modified\">2026-01-20T08:00:00Z</meta></metadata>"
                           "<manifest><item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
                           "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                           "<item id=\"ch1\" href=\"ground.xhtml\" media-type=\"application/xhtml+xml\"/>"
                           "<item id=\"ch2\" href=\"emergency.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
                           "<spine toc=\"ncx\"><itemref idref=\"ch1\"/><itemref idref=\"ch2\"/></spine></package>\n")},
        {QStringLiteral("OEBPS/nav.xhtml"),
         QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
                           "<head><title>Contents</title></head><body><nav epub:type=\"toc\"><ol>"
                           "<li><a href=\"ground.xhtml\">Ground movements</a></li><li><a href=\"emergency.xhtml\">Emergencies</a></li>"
                           "</ol></nav></body></html>\n")},
        {QStringLiteral("OEBPS/toc.ncx"),
         QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
                           "<head><meta name=\"dtb:uid\" content=\"urn:uuid:6f1c2d3e-demo-phrasebook\"/></head><docTitle><text>Radiotelephony Phrasebook</text></docTitle>"
                           "<navMap><navPoint id=\"n1\" playOrder=\"1\"><navLabel><text>Ground movements</text></navLabel><content src=\"ground.xhtml\"/></navPoint>"
                           "<navPoint id=\"n2\" playOrder=\"2\"><navLabel><text>Emergencies</text></navLabel><content src=\"emergency.xhtml\"/></navPoint>"
                           "</navMap></ncx>\n")},
        {QStringLiteral("OEBPS/ground.xhtml"),
         chapter("Ground movements", "<p>Request start-up: \"Frankfurt Apron, DM101, stand V155, information Kilo, request start-up.\"</p>"
                                     "<p>Taxi: \"DM101, taxi to holding point runway 25C via N, N7.\"</p>")},
        {QStringLiteral("OEBPS/emergency.xhtml"),
         chapter("Emergencies", "<p>\"MAYDAY MAYDAY MAYDAY, DM101, engine fire, descending to FL100, request vectors for landing.\"</p>"
                                "<p>\"PAN PAN PAN PAN PAN PAN, DM101, medical emergency on board.\"</p>")},
    };
}

} // namespace

DemoDataSet::DemoDataSet(const QString &dataFolder)
    : m_contentFolder(QDir(dataFolder).filePath(QStringLiteral("content")))
{
}

DemoDataSet::~DemoDataSet() = default;

QVariantMap DemoDataSet::managedConfiguration(const QString &serverURL, const QString &identityProviderURL, const QString &clientID,
                                              const QString &tenant)
{
    return {
        {QStringLiteral("DefaultServerUrl"), serverURL},
        {QStringLiteral("Tenant"), tenant},
        {QStringLiteral("UseKeycloak"), QStringLiteral("true")},
        {QStringLiteral("DirectKeycloakAuthEnabled"), QStringLiteral("true")},
        {QStringLiteral("KeycloakURL"), identityProviderURL},
        {QStringLiteral("ClientID"), clientID},
        // The demo operator publishes news: the home screen's news ticker shows them.
        {QStringLiteral("Newsticker20Enabled"), QStringLiteral("true")},
        // The operator allows the full-text index: "All" searches inside the documents.
        {QStringLiteral("FTSEnabled"), QStringLiteral("true")},
        // The Notices and Crew memo tabs show the folders of these names; the manual's two
        // revisions both stay on the device.
        {QStringLiteral("NoticesFolderName"), QStringLiteral("Crew Notices")},
        {QStringLiteral("MemoFolderName"), QStringLiteral("Crew Memo")},
        {QStringLiteral("MaxLocalDocumentRevisionCount"), QStringLiteral("2")},
        // The user area offers Logout, and a tap on it changes the user.
        {QStringLiteral("LogoutButtonAtHomeEnabled"), QStringLiteral("true")},
        {QStringLiteral("CanChangeUser"), QStringLiteral("true")},
    };
}

QStringList DemoDataSet::documentTitles()
{
    QStringList titles;
    for (const DemoDocument &document : demoDocuments())
        titles << QString::fromUtf8(document.title);
    return titles;
}

QString DemoDataSet::contentPath(const QString &name) const
{
    return QDir(m_contentFolder).filePath(name);
}

QByteArray DemoDataSet::content(const QString &name) const
{
    QFile file(contentPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool DemoDataSet::makeFile(const QString &name, const QByteArray &bytes, QString *error)
{
    if (QFileInfo::exists(contentPath(name)))
        return true;
    QSaveFile file(contentPath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(contentPath(name), file.errorString());
        return false;
    }
    return true;
}

bool DemoDataSet::makePDF(const QString &name, const QString &title, const QStringList &paragraphs, QString *error)
{
    if (QFileInfo::exists(contentPath(name)))
        return true;
    // Painted into memory, then written whole: a start that stops half-way leaves no torn PDF.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(144);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Orvanta demo operator"));
        QPainter painter(&writer);
        const QRect page = painter.viewport().adjusted(100, 100, -100, -100);
        QFont heading = painter.font();
        heading.setPointSize(18);
        heading.setBold(true);
        painter.setFont(heading);
        QRect used;
        painter.drawText(page, Qt::TextWordWrap, title, &used);
        QFont body = painter.font();
        body.setPointSize(11);
        body.setBold(false);
        painter.setFont(body);
        int top = used.bottom() + 60;
        for (int i = 0; i < paragraphs.size(); ++i) {
            if (i > 0 && i % 2 == 0) {
                // Two paragraphs a page, so each document has pages to turn.
                writer.newPage();
                top = page.top();
            }
            painter.drawText(QRect(page.left(), top, page.width(), page.bottom() - top), Qt::TextWordWrap, paragraphs.at(i), &used);
            top = used.bottom() + 40;
        }
        painter.end();
    }
    if (bytes.isEmpty()) {
        *error = QStringLiteral("cannot paint %1").arg(name);
        return false;
    }
    return makeFile(name, bytes, error);
}

bool DemoDataSet::makeZip(const QString &name, const QList<QPair<QString, QByteArray>> &entries, QString *error)
{
    if (QFileInfo::exists(contentPath(name)))
        return true;
    // Staged inside the content folder, so nothing is written outside the data folder.
    QTemporaryDir staging(contentPath(QStringLiteral(".staging-XXXXXX")));
    if (!staging.isValid()) {
        *error = QStringLiteral("cannot stage %1").arg(name);
        return false;
    }
    for (const auto &entry : entries) {
        const QString path = QDir(staging.path()).filePath(entry.first);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(entry.second) != entry.second.size()) {
            *error = QStringLiteral("cannot stage %1 of %2").arg(entry.first, name);
            return false;
        }
    }
    OVError zipError;
    if (!OVZipArchive::zipFolder(staging.path(), contentPath(name), false, &zipError)) {
        *error = QStringLiteral("cannot pack %1: %2").arg(name, zipError.text());
        return false;
    }
    return true;
}

bool DemoDataSet::makeBriefingPackage(const QString &name, QString *error)
{
    if (QFileInfo::exists(contentPath(name)))
        return true;
    // The package as the operator's server sends it: eff.dat (the flight folder zipped) and eff.lst
    // (the hash list of its files, with the digest of eff.dat), zipped together.
    QTemporaryDir staging(contentPath(QStringLiteral(".staging-XXXXXX")));
    if (!staging.isValid()) {
        *error = QStringLiteral("cannot stage %1").arg(name);
        return false;
    }
    const QDir root(staging.path());
    root.mkpath(QStringLiteral("eff"));
    const QList<QPair<QString, QByteArray>> files = {{QStringLiteral("eff.xml"), demoEffXml()},
                                                     {QStringLiteral("ofp.pdf"), content(QStringLiteral("brief-ofp.pdf"))},
                                                     {QStringLiteral("notam.pdf"), content(QStringLiteral("brief-notam.pdf"))},
                                                     {QStringLiteral("weather.pdf"), content(QStringLiteral("brief-weather.pdf"))}};
    for (const auto &file : files) {
        QFile out(root.filePath(QStringLiteral("eff/") + file.first));
        if (file.second.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(file.second) != file.second.size()) {
            *error = QStringLiteral("cannot stage %1 of %2").arg(file.first, name);
            return false;
        }
    }
    OVError zipError;
    const QString dat = root.filePath(QStringLiteral("eff.dat"));
    if (!OVZipArchive::zipFolder(root.filePath(QStringLiteral("eff")), dat, false, &zipError)) {
        *error = QStringLiteral("cannot pack %1: %2").arg(name, zipError.text());
        return false;
    }
    const QByteArray hashList = BriefingPackage::hashListForFolder(root.filePath(QStringLiteral("eff")), dat);
    QFile lst(root.filePath(QStringLiteral("eff.lst")));
    if (hashList.isEmpty() || !lst.open(QIODevice::WriteOnly) || lst.write(hashList) != hashList.size()) {
        *error = QStringLiteral("cannot write the hash list of %1").arg(name);
        return false;
    }
    lst.close();
    if (!OVZipArchive::zipFiles({lst.fileName(), dat}, contentPath(name), &zipError)) {
        *error = QStringLiteral("cannot pack %1: %2").arg(name, zipError.text());
        return false;
    }
    return true;
}

bool DemoDataSet::prepare(QString *error)
{
    if (!QDir().mkpath(m_contentFolder)) {
        *error = QStringLiteral("cannot make %1").arg(m_contentFolder);
        return false;
    }
    for (const DemoPDFText &text : demoPDFTexts()) {
        if (!makePDF(QString::fromUtf8(text.fileName), QString::fromUtf8(text.title), text.paragraphs, error))
            return false;
    }
    return makeZip(QStringLiteral("cabin-safety.zip"), demoSafetyZip(), error)
           && makeZip(QStringLiteral("phrasebook.epub"), demoPhrasebook(), error)
           && makeBriefingPackage(QStringLiteral("briefing-dm101.zip"), error)
           && makeZip(QStringLiteral("definition-standard.zip"),
                      {{QStringLiteral("mapping.xml"), demoMappingXml()}, {QStringLiteral("finalize.html"), demoFinalizePage()}}, error)
           && makeZip(QStringLiteral("eform-cabin-defect.zip"),
                      {{QStringLiteral("template.xml"), demoEFormTemplate()}, {QStringLiteral("style/form.xsl"), demoEFormStylesheet()}},
                      error)
           && makeFile(QStringLiteral("news-winter.html"),
                       demoNewsPage(QStringLiteral("Winter schedule"),
                                    QStringLiteral("The winter schedule starts on 29 October. Check your roster for changed report times.")),
                       error)
           && makeFile(QStringLiteral("news-tablets.html"),
                       demoNewsPage(QStringLiteral("New crew tablets"),
                                    QStringLiteral("Synchronise before every duty: documents and briefings come to the device then.")),
                       error)
           && makeFile(QStringLiteral("crew-contacts.txt"),
                       QByteArrayLiteral("Crew control: +00 000 000 000\nOperations: ops@demo.invalid\n"), error);
}

void DemoDataSet::publish(OperatorServer &server, const QString &crewName)
{
    m_crewName = crewName;
    // Everything is new to a device that has not synchronised: every service says so.
    for (const char *service : {"document", "briefing", "eform", "news", "notification", "weblink", "systemfile",
                                "identity", "environment", "server"})
        server.changes().setChanged(QString::fromLatin1(service), true);
    publishDocuments(server);
    publishBriefings(server);
    publishEForms(server);
    publishNewsAndMessages(server);
    publishWebLinks(server);
    publishSystemFiles(server);
    publishApplications(server);
}

void DemoDataSet::publishDocuments(OperatorServer &server)
{
    m_documents = std::make_unique<OperatorDocumentService>(server.http(), server.serviceHost(QStringLiteral("document")));
    QHash<QString, QJsonArray> documentsOfFolder;
    for (const DemoDocument &document : demoDocuments()) {
        QJsonArray versions;
        for (const DemoVersion &version : document.versions) {
            const QByteArray bytes = content(QString::fromUtf8(version.fileName));
            m_documents->addFile(QString::fromUtf8(document.guid), QString::fromUtf8(version.guid), bytes);
            versions.append(QJsonObject{{QStringLiteral("guid"), QString::fromUtf8(version.guid)},
                                        {QStringLiteral("revision"), QString::fromUtf8(version.revision)},
                                        {QStringLiteral("comment"), QString::fromUtf8(version.comment)},
                                        {QStringLiteral("created_at"), QString::fromUtf8(version.createdAt)},
                                        {QStringLiteral("file_hash"), demoMD5(bytes)},
                                        {QStringLiteral("file_size"), bytes.size()},
                                        {QStringLiteral("file_name"), QString::fromUtf8(version.fileName)},
                                        {QStringLiteral("file_guid"), QStringLiteral("file-") + QString::fromUtf8(version.guid)}});
        }
        documentsOfFolder[QString::fromUtf8(document.folderGuid)].append(
            QJsonObject{{QStringLiteral("guid"), QString::fromUtf8(document.guid)},
                        {QStringLiteral("folder_guid"), QString::fromUtf8(document.folderGuid)},
                        {QStringLiteral("display_name"), QString::fromUtf8(document.title)},
                        {QStringLiteral("type"), QString::fromLatin1(document.type)},
                        {QStringLiteral("priority"), QString::fromUtf8(document.priority)},
                        {QStringLiteral("is_confirmable"), document.confirmable},
                        {QStringLiteral("is_indexable"), true},
                        {QStringLiteral("versions"), versions}});
    }
    // Folders nest as the service writes them: each with its documents and its subfolders.
    std::function<QJsonObject(const DemoFolder &)> folderObject = [&](const DemoFolder &folder) {
        QJsonObject object{{QStringLiteral("guid"), QString::fromUtf8(folder.guid)},
                           {QStringLiteral("display_name"), QString::fromUtf8(folder.title)},
                           {QStringLiteral("sort_order"), folder.sortOrder},
                           {QStringLiteral("documents"), documentsOfFolder.value(QString::fromUtf8(folder.guid))}};
        if (*folder.parentGuid)
            object.insert(QStringLiteral("parent_guid"), QString::fromUtf8(folder.parentGuid));
        QJsonArray subfolders;
        for (const DemoFolder &child : demoFolders()) {
            if (qstrcmp(child.parentGuid, folder.guid) == 0)
                subfolders.append(folderObject(child));
        }
        if (!subfolders.isEmpty())
            object.insert(QStringLiteral("subfolders"), subfolders);
        return object;
    };
    QJsonArray top;
    for (const DemoFolder &folder : demoFolders()) {
        if (!*folder.parentGuid)
            top.append(folderObject(folder));
    }
    m_documents->setFolders(demoJson(QJsonObject{{QStringLiteral("folders"), top}}));
    publishFirstGenerationDocuments(server);
}

void DemoDataSet::publishFirstGenerationDocuments(OperatorServer &server)
{
    // The first generation lists the same library in its menu document, folders below a root, and
    // hands out each document's newest file by its name.
    const QString root = QStringLiteral("f-root");
    QString folders = QStringLiteral("<Folder ID=\"%1\" ParentFolderID=\"00000000-0000-0000-0000-000000000000\" Name=\"RootFolder\"/>").arg(root);
    for (const DemoFolder &folder : demoFolders()) {
        folders += QStringLiteral("<Folder ID=\"%1\" ParentFolderID=\"%2\" Name=\"%3\"/>")
                       .arg(QString::fromUtf8(folder.guid), *folder.parentGuid ? QString::fromUtf8(folder.parentGuid) : root,
                            QString::fromUtf8(folder.title).toHtmlEscaped());
    }
    QString documents;
    m_documents->serveLegacyDocuments(OperatorServer::host());
    for (const DemoDocument &document : demoDocuments()) {
        const DemoVersion &newest = document.versions.last();
        const QByteArray newestBytes = content(QString::fromUtf8(newest.fileName));
        m_documents->addLegacyFile(QString::fromUtf8(newest.fileName), newestBytes);
        QString versions;
        for (int i = 0; i < document.versions.size(); ++i) {
            const DemoVersion &version = document.versions.at(i);
            versions += QStringLiteral("<Version Version=\"%1\" RevisionNumber=\"%2\" Created=\"%3\" FileHash=\"%4\">%5</Version>")
                            .arg(i + 1)
                            .arg(QString::fromUtf8(version.revision).toHtmlEscaped(), QString::fromUtf8(version.createdAt),
                                 demoMD5(content(QString::fromUtf8(version.fileName))), QString::fromUtf8(version.comment).toHtmlEscaped());
        }
        documents += QStringLiteral("<Document ID=\"%1\" FolderID=\"%2\" Name=\"%3\" DisplayName=\"%4\" FileSize=\"%5\"%6>%7</Document>")
                         .arg(QString::fromUtf8(document.guid), QString::fromUtf8(document.folderGuid), QString::fromUtf8(newest.fileName),
                              QString::fromUtf8(document.title).toHtmlEscaped())
                         .arg(newestBytes.size())
                         .arg(document.confirmable ? QStringLiteral(" ConfirmationRequired=\"TRUE\"") : QString(), versions);
    }
    const QByteArray menu = QStringLiteral("<Menu><Categories><Category ID=\"cat-docs\" Name=\"Documents\"><Folders>%1</Folders>"
                                           "<Documents>%2</Documents></Category></Categories></Menu>")
                                .arg(folders, documents)
                                .toUtf8();
    for (const char *action : {"GetMenuXml_ConnID", "GetMenuXml_ConnID_Tenant"}) {
        const QByteArray envelope = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><")
                                    + action + "Response><GetMenuXmlResult>" + menu + "</GetMenuXmlResult></" + action + "Response></s:Body></s:Envelope>";
        server.firstGeneration().answer(QString::fromLatin1(action), LocalHttpResponse::text(envelope, "text/xml; charset=utf-8"));
    }
}

void DemoDataSet::publishBriefings(OperatorServer &server)
{
    const QByteArray definition = content(QStringLiteral("definition-standard.zip"));
    server.briefings().setDefinitions(LocalHttpResponse::json(demoJson(QJsonObject{
        {QStringLiteral("definitions"),
         QJsonArray{QJsonObject{{QStringLiteral("guid"), QStringLiteral("def-standard")},
                                {QStringLiteral("name"), QStringLiteral("Standard briefing")},
                                {QStringLiteral("created_at"), QStringLiteral("2026-01-10T08:00:00.000Z")},
                                {QStringLiteral("versions"),
                                 QJsonArray{QJsonObject{{QStringLiteral("guid"), QStringLiteral("def-standard-v1")},
                                                        {QStringLiteral("definition_guid"), QStringLiteral("def-standard")},
                                                        {QStringLiteral("state"), QStringLiteral("prod")},
                                                        {QStringLiteral("created_at"), QStringLiteral("2026-01-10T08:00:00.000Z")},
                                                        {QStringLiteral("file_name"), QStringLiteral("definition-standard.zip")},
                                                        {QStringLiteral("file_hash"), demoMD5(definition)}}}}}}}})));
    server.briefings().setPackage(QStringLiteral("def-standard-v1"), LocalHttpResponse::bytes(definition));

    // Tomorrow's flight of the demo crew, whatever day the server starts on.
    const QByteArray package = content(QStringLiteral("briefing-dm101.zip"));
    const QDateTime departure(QDate::currentDate().addDays(1), QTime(7, 30), Qt::UTC);
    const QString published = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODateWithMs);
    const QJsonObject version{{QStringLiteral("guid"), QStringLiteral("brf-dm101-v1")},
                              {QStringLiteral("briefing_guid"), QStringLiteral("brf-dm101")},
                              {QStringLiteral("package_type"), QStringLiteral("full")},
                              {QStringLiteral("revision"), QStringLiteral("1")},
                              {QStringLiteral("file_name"), QStringLiteral("DM101_FRA_ZRH_F%1.zip").arg(departure.toString(QStringLiteral("yyMMddHHmmss")))},
                              {QStringLiteral("file_hash"), demoMD5(package)},
                              {QStringLiteral("file_size"), package.size()},
                              {QStringLiteral("created_at"), published},
                              {QStringLiteral("modified_at"), published}};
    server.briefings().setBriefings(LocalHttpResponse::json(demoJson(QJsonObject{
        {QStringLiteral("briefings"),
         QJsonArray{QJsonObject{{QStringLiteral("guid"), QStringLiteral("brf-dm101")},
                                {QStringLiteral("definition_guid"), QStringLiteral("def-standard")},
                                {QStringLiteral("flight_number"), QStringLiteral("DM101")},
                                {QStringLiteral("departure_airport_iata"), QStringLiteral("FRA")},
                                {QStringLiteral("arrival_airport_iata"), QStringLiteral("ZRH")},
                                {QStringLiteral("scheduled_departure_at"), departure.toString(Qt::ISODateWithMs)},
                                {QStringLiteral("state"), QStringLiteral("prod")},
                                {QStringLiteral("status"), QStringLiteral("created")},
                                {QStringLiteral("master_user"), QJsonObject{{QStringLiteral("name"), m_crewName}}},
                                {QStringLiteral("versions"), QJsonArray{version}}}}}})));
    server.briefings().setPackage(QStringLiteral("brf-dm101-v1"), LocalHttpResponse::bytes(package));
    // The first generation plans the same flight, under the same package and definition.
    server.briefings().serveFirstGeneration(OperatorServer::host());
    const QString serverPath = version.value(QStringLiteral("file_name")).toString();
    server.briefings().setFirstGenerationPackage(QStringLiteral("definition-standard.zip"), LocalHttpResponse::bytes(definition));
    server.briefings().setFirstGenerationPackage(serverPath, LocalHttpResponse::bytes(package));
    const QString timestamp = QStringLiteral("yyyy-MM-ddTHH:mm:ssZ");
    server.briefings().setFirstGenerationList(
        QStringLiteral("<BriefingDefinition><OV_ID>def-standard</OV_ID><PackageHash>%1</PackageHash>"
                       "<FileServerPath>definition-standard.zip</FileServerPath><DisplayName>Standard briefing</DisplayName>"
                       "<PackageSize>%2</PackageSize></BriefingDefinition>")
            .arg(demoMD5(definition))
            .arg(definition.size())
            .toUtf8(),
        QStringLiteral("<Briefing><OV_ID>brf-dm101</OV_ID><PackageHash>%1</PackageHash><IsMaster>True</IsMaster>"
                       "<FileServerPath>%2</FileServerPath><DisplayName>FRA - ZRH</DisplayName><FlightID>DM101</FlightID>"
                       "<State>1</State><BriefingDefinition>definition-standard.zip</BriefingDefinition>"
                       "<ScheduledTimeOfDeparture>%3</ScheduledTimeOfDeparture><ModificationDate>%4</ModificationDate>"
                       "<PackageSize>%5</PackageSize></Briefing>")
            .arg(demoMD5(package), serverPath, departure.toString(timestamp),
                 QDateTime::currentDateTimeUtc().addSecs(-3600).toString(timestamp))
            .arg(package.size())
            .toUtf8());
}

void DemoDataSet::publishEForms(OperatorServer &server)
{
    m_eforms = std::make_unique<OperatorEFormService>(server.http(), server.serviceHost(QStringLiteral("eform")));
    const QByteArray bytes = content(QStringLiteral("eform-cabin-defect.zip"));
    m_eforms->addFile(QStringLiteral("ef-cabin-defect"), QStringLiteral("ef-cabin-defect-v1"), bytes);
    m_eforms->setDefinitions(demoJson(QJsonObject{
        {QStringLiteral("definitions"),
         QJsonArray{QJsonObject{{QStringLiteral("guid"), QStringLiteral("ef-cabin-defect")},
                                {QStringLiteral("display_name"), QStringLiteral("Cabin Defect Report")},
                                {QStringLiteral("versions"),
                                 QJsonArray{QJsonObject{{QStringLiteral("guid"), QStringLiteral("ef-cabin-defect-v1")},
                                                        {QStringLiteral("created_at"), QStringLiteral("2026-01-15T08:00:00.000Z")},
                                                        {QStringLiteral("file_hash"), demoMD5(bytes)},
                                                        {QStringLiteral("file_name"), QStringLiteral("cabin-defect.zip")},
                                                        {QStringLiteral("file_size"), bytes.size()}}}}}}}}));
    // The first generation's list names the same template by its server path.
    m_eformsFirstGeneration = std::make_unique<OperatorEFormFirstGenService>(server.http(), OperatorServer::host());
    const QString serverPath = QStringLiteral("forms/cabin-defect.zip");
    m_eformsFirstGeneration->setDefinitions(OperatorEFormFirstGenService::definition(
        QStringLiteral("ef-cabin-defect"), QStringLiteral("Cabin Defect Report"), serverPath, demoMD5(bytes)));
    m_eformsFirstGeneration->setFile(serverPath, bytes);
}

void DemoDataSet::publishNewsAndMessages(OperatorServer &server)
{
    server.news().addNews(QStringLiteral("n-winter"), QStringLiteral("Winter schedule"),
                          {{QStringLiteral("n-winter-v1"), QStringLiteral("winter.html"), content(QStringLiteral("news-winter.html")),
                            QStringLiteral("prod"), QStringLiteral("2026-03-01T07:00:00.000+0000")}},
                          1);
    server.news().addNews(QStringLiteral("n-tablets"), QStringLiteral("New crew tablets"),
                          {{QStringLiteral("n-tablets-v1"), QStringLiteral("tablets.html"), content(QStringLiteral("news-tablets.html")),
                            QStringLiteral("prod"), QStringLiteral("2026-02-25T07:00:00.000+0000")}},
                          2);
    // The first generation's ticker: the same headlines as JSON inside its SOAP answer.
    const QByteArray ticker = demoJson(QJsonObject{
        {QStringLiteral("news"), QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Winter schedule")}},
                                            QJsonObject{{QStringLiteral("title"), QStringLiteral("New crew tablets")}}}}});
    for (const char *action : {"GetNews", "GetNews_Tenant"})
        server.firstGeneration().answer(QString::fromLatin1(action), OperatorNewsService::getNewsAnswer(ticker));
    server.notifications().addNotification(QStringLiteral("m-welcome"), QStringLiteral("Welcome"),
                                           QStringLiteral("Welcome aboard. Your documents are on the device after this synchronisation."),
                                           QStringLiteral("2026-03-01T06:00:00.000+0000"));
    server.notifications().addNotification(QStringLiteral("m-deicing"), QStringLiteral("Please confirm"),
                                           QStringLiteral("Read and confirm the crew notice on winter operations."),
                                           QStringLiteral("2026-03-01T06:30:00.000+0000"),
                                           {{QStringLiteral("d-notice-deicing"), QStringLiteral("document")}});
}

void DemoDataSet::publishWebLinks(OperatorServer &server)
{
    m_weblinks = std::make_unique<OperatorWeblinkService>(server.http(), OperatorServer::host(),
                                                          server.serviceHost(QStringLiteral("weblink")));
    OperatorIdentityProvider *provider = &server.identityProvider();
    m_weblinks->acceptTokensWhere([provider](const QString &token) { return provider->issuedAccessTokens().contains(token); });
    OperatorWeblinkService::Link weather;
    weather.entryID = QStringLiteral("w-weather");
    weather.title = QStringLiteral("Aviation weather");
    weather.url = QStringLiteral("https://aviationweather.gov/");
    weather.category = QStringLiteral("Weather");
    weather.comment = QStringLiteral("METAR, TAF and charts");
    OperatorWeblinkService::Link roster;
    roster.entryID = QStringLiteral("w-roster");
    roster.title = QStringLiteral("Crew roster");
    roster.url = QStringLiteral("https://roster.demo.invalid/");
    roster.category = QStringLiteral("Crew");
    roster.comment = QStringLiteral("Your duties and days off");
    m_weblinks->setLinks({weather, roster});
}

void DemoDataSet::publishApplications(OperatorServer &server)
{
    m_applications = std::make_unique<OperatorApplicationsService>(server.http(), OperatorServer::host());
    OperatorApplicationsService::Entry performance = OperatorApplicationsService::entry(
        QStringLiteral("app-performance"), QStringLiteral("Take-off performance"), QStringLiteral("App Link"), QStringLiteral("3"));
    performance.link = QStringLiteral("https://performance.demo.invalid/");
    performance.comment = QStringLiteral("Take-off and landing performance for the fleet");
    performance.modified = QStringLiteral("2026-02-01T08:00:00+00:00");
    m_applications->setEntries({performance});
}

void DemoDataSet::publishSystemFiles(OperatorServer &server)
{
    const QByteArray contacts = content(QStringLiteral("crew-contacts.txt"));
    server.systemFiles().addFile(QStringLiteral("sf-contacts"), QStringLiteral("sf-contacts-v1"), contacts);
    server.systemFiles().setFiles(OperatorSystemFileService::fileList(
        {OperatorSystemFileService::fileEntry(QStringLiteral("sf-contacts"), QStringLiteral("Document"), QStringLiteral("crew-contacts.txt"),
                                              QStringLiteral("sf-contacts-v1"), contacts)}));
}
