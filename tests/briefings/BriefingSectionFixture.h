#pragma once

#include "BriefingStoreFixture.h"

#include "briefings/model/BriefingDefinitionOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingSectionOperations.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincMappingSection.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

#include <functional>
#include <memory>

// A briefing definition whose mapping sorts a small flight folder into one section of every kind
// (merged PDF, images, text XML, XML of XML documents), and a briefing over that folder with its
// sections built and its temporary folder prepared as the viewer would have it.
class BriefingSectionFixture : public BriefingStoreFixture
{
protected:
    struct Doc
    {
        QString id, type, file, title, topic, folder = QStringLiteral("Briefing");
    };

    // A PDF whose pages carry the given words, made with the app's own PDF writer.
    static QByteArray pdfWithPages(const QStringList &pages)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(72);
            writer.setPageSize(QPageSize(QSizeF(300, 200), QPageSize::Point));
            QPainter painter(&writer);
            for (int i = 0; i < pages.size(); ++i) {
                if (i > 0)
                    writer.newPage();
                painter.drawText(QPointF(20, 50), pages.at(i));
            }
        }
        return bytes;
    }

    static QByteArray png(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Folders are paths below the root folder ("Briefing/Upper/Winds"), nested as written.
    static QByteArray effXml(const QList<Doc> &docs)
    {
        struct Node
        {
            QString title;
            QString documents;
            QList<std::shared_ptr<Node>> children;
        };
        Node root{QStringLiteral("Root"), {}, {}};
        for (const Doc &d : docs) {
            Node *node = &root;
            for (const QString &title : d.folder.split(QLatin1Char('/'))) {
                auto it = std::find_if(node->children.begin(), node->children.end(), [&](const auto &c) { return c->title == title; });
                if (it == node->children.end()) {
                    node->children << std::make_shared<Node>(Node{title, {}, {}});
                    it = node->children.end() - 1;
                }
                node = it->get();
            }
            node->documents += QStringLiteral("<Document id=\"%1\" type=\"%2\" file=\"%3\" title=\"%4\" "
                                              "updateDateTime=\"2024-03-05T05:30:00+0000\" originalDateTime=\"2024-03-05T05:00:00+0000\">"
                                              "<Topic name=\"%5\"/></Document>")
                                   .arg(d.id.toHtmlEscaped(), d.type, d.file, d.title, d.topic);
        }
        std::function<QString(const Node &)> write = [&](const Node &node) {
            QString inner = node.documents;
            for (const auto &child : node.children)
                inner += write(*child);
            return QStringLiteral("<SubFolder title=\"%1\">%2</SubFolder>").arg(node.title, inner);
        };
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<EFUSUB xmlns=\"http://aeec.aviation-ia.net/633\" fullPackage=\"1\">"
                              "<M633Header timestamp=\"2024-03-05T06:15:00+0000\" versionNumber=\"1\"/>"
                              "<M633SupplementaryHeader><Aircraft aircraftRegistration=\"D-AXYZ\"/><Flight scheduledTimeOfDeparture=\"2024-03-05T08:30:00+0000\" flightNumber=\"XY1\"/></M633SupplementaryHeader>"
                              "%1</EFUSUB>")
            .arg(write(root))
            .toUtf8();
    }

    static QList<Doc> standardDocs()
    {
        return {
            {QStringLiteral("D1"), QStringLiteral("application/pdf"), QStringLiteral("a-ofp.pdf"), QStringLiteral("Flight plan"), QStringLiteral("OFP")},
            {QStringLiteral("D2"), QStringLiteral("application/pdf"), QStringLiteral("b-perf.pdf"), QStringLiteral("Performance"), QStringLiteral("OFP_PERF")},
            {QStringLiteral("D3"), QStringLiteral("image/png"), QStringLiteral("chart.png"), QStringLiteral("Chart"), QStringLiteral("CHART")},
            {QStringLiteral("D4"), QStringLiteral("text/plain"), QStringLiteral("metar.txt"), QStringLiteral("Metar"), QStringLiteral("MET")},
            {QStringLiteral("D'5"), QStringLiteral("text/plain"), QStringLiteral("taf.txt"), QStringLiteral("Taf"), QStringLiteral("TAF")},
            {QStringLiteral("D6"), QStringLiteral("application/xml"), QStringLiteral("notam.xml"), QStringLiteral("Notams"), QStringLiteral("NOTAM")},
        };
    }

    static QMap<QString, QByteArray> standardFiles()
    {
        return {
            {QStringLiteral("eff.xml"), effXml(standardDocs())},
            {QStringLiteral("a-ofp.pdf"), pdfWithPages({QStringLiteral("alpha bravo"), QStringLiteral("charlie")})},
            {QStringLiteral("b-perf.pdf"), pdfWithPages({QStringLiteral("delta echo")})},
            {QStringLiteral("chart.png"), png(400, 50)},
            {QStringLiteral("metar.txt"), QByteArray("EDDF 27010KT\fCAVOK")},
            {QStringLiteral("taf.txt"), QByteArray("TAF EDDF 0506/0612")},
            {QStringLiteral("notam.xml"), QByteArray("<notams><notam>RWY 07C closed</notam></notams>")},
        };
    }

    static QByteArray mappingXml()
    {
        return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<Mapping><Groups>
 <Group groupID="1" name="Flight"><Sections>
  <Section sectionID="10" name="Plans" filename="plans" type="application/pdf" ovViewer="pdf"><Topics><Topic name="^OFP"/></Topics></Section>
  <Section sectionID="11" name="Charts" filename="charts" type="image/png" ovViewer="pdf"><Topics><Topic name="^CHART"/></Topics></Section>
  <Section sectionID="19" name="Empty" filename="empty" type="application/pdf"><Topics><Topic name="^NOTHING"/></Topics></Section>
 </Sections></Group>
 <Group groupID="2" name="Weather"><Sections>
  <Section sectionID="12" name="Weather" filename="weather" type="text/plain" ovViewer="Web">
   <Files><File name="weather.xsl" type="xsl/application"/></Files>
   <Topics><Topic name="^MET"/><Topic name="^TAF"/></Topics></Section>
  <Section sectionID="13" name="Notams" filename="notams" type="application/xml" ovViewer="Web">
   <Files><File name="notam.xsl" type="xsl/application"/></Files>
   <Topics><Topic name="^NOTAM"/></Topics></Section>
  <Section sectionID="14" name="Performance" filename="perf" type="application/pdf"><Topics><Topic name="PERF"/></Topics></Section>
 </Sections></Group>
</Groups></Mapping>)");
    }

    static QByteArray weatherXsl()
    {
        return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><html><head><title>Weather</title></head><body>
<xsl:for-each select="//BriefingDocument"><p><xsl:value-of select="Document/@title"/>: <xsl:value-of select="Document/Text"/></p></xsl:for-each>
</body></html></xsl:template></xsl:stylesheet>)");
    }

    // The definition stored and expanded from a package of mapping.xml and the stylesheets.
    BriefingDefinition *expandedDefinition(const QMap<QString, QByteArray> &extra = {})
    {
        BriefingDefinition *definition = BriefingDefinition::insertNewObjectInContext(context.get());
        definition->setPackageHash(QStringLiteral("DEF1"));
        definition->setServerPath(QStringLiteral("definition.zip"));
        definition->setDisplayName(QStringLiteral("Standard"));
        QMap<QString, QByteArray> files{{"mapping.xml", mappingXml()}, {"weather.xsl", weatherXsl()}, {"notam.xsl", weatherXsl()}};
        files.insert(extra);
        QList<FixtureBuilders::ZipEntry> entries;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            entries << FixtureBuilders::ZipEntry::file(it.key().toUtf8(), it.value());
        const QString package = BriefingDefinitionOperations::localPath(definition);
        EXPECT_TRUE(FixtureBuilders::writeZip(package, entries));
        definition->setLocalURL_(package);
        EXPECT_TRUE(BriefingDefinitionOperations::expandArchive(definition));
        return definition;
    }

    // A briefing over the files, with the definition's sections and a prepared temporary folder.
    Briefing *briefingWithSections(const QString &hash, BriefingDefinition *definition,
                                   const QMap<QString, QByteArray> &files = standardFiles())
    {
        Briefing *briefing = briefingWithFlightFolder(hash, files);
        briefing->setLocalURL_(BriefingPackage::localPath(briefing));
        briefing->setBriefingDefinition(definition);
        BriefingOperations::generateSectionsWithBriefingDefinition(briefing, definition);
        OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
        return briefing;
    }

    static BriefingSection *sectionNamed(Briefing *briefing, const QString &name)
    {
        for (BriefingSection *section : briefing->sections())
            if (section->mappingSection()->name() == name)
                return section;
        return nullptr;
    }

    // Runs an outside checker; its standard output, or empty with the failure in the test log.
    static QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        if (exitCode)
            *exitCode = process.exitCode();
        return process.readAllStandardOutput() + process.readAllStandardError();
    }
};
