#pragma once

#include "briefings/model/BriefingDetail.h"
#include "platform/foundation/OVError.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class ArincDocument;
class ArincMappingSection;
class BriefingDocument;
class BriefingSection;
class OVManagedObjectContext;

// The operations of the BriefingSection entity: a section binds one mapping section of the
// briefing's definition to the flight-folder documents whose topics it selects, and is shown as one
// file in the briefing's temporary folder: a PDF merged from its PDF documents (pages copied, text
// kept), a PDF of its images, or an XML file that gathers its documents under the mapping
// section's stylesheet for the web viewer.
//
// Every file name taken from the flight folder or the definition (document files, section file
// names, stylesheet names) is confined to the folder it is looked up in. Files are written to a
// temporary sibling and renamed into place, so a reader never sees half a file.
//
// Runs on the thread of the section's context.
class BriefingSectionOperations
{
public:
    static BriefingSection *insertNewObjectWithMappingSection(ArincMappingSection *mappingSection,
                                                              const QList<ArincDocument *> &arincDocuments,
                                                              OVManagedObjectContext *context);

    // The mapping section's filename plus the extension of its type; empty for another type.
    static QString documentFile(const BriefingSection *section);
    // The file createFileInWorkingFolder writes: documentFile, or for a section of another type
    // its filename (or "Section_" + id) with ".xml", the XML of its first document under its
    // stylesheet.
    static QString sectionFileName(const BriefingSection *section);
    static BriefingDetail briefingDetail(const BriefingSection *section);

    // Builds the section file in the folder (the briefing's temporary folder) and answers its path.
    static QString createFileInWorkingFolder(BriefingSection *section, const QString &folder);
    static QString documentFilePath(const BriefingSection *section);
    static QString documentXslFilePath(const BriefingSection *section);
    static QList<BriefingDocument *> documentsSorted(const BriefingSection *section);
    // The document's file in the temporary folder, or the file of that name in another letter
    // case; empty when neither exists.
    static QString filePathForBriefingDocument(const BriefingSection *section, const BriefingDocument *document);

    // PDF section files are built once: an existing file at the path is answered unchanged.
    static QString createPDFFile(BriefingSection *section, const QString &path);
    static QString createPDFImagesFile(BriefingSection *section, const QString &path);
    static QString createPDFFileFromPDFDocuments(BriefingSection *section, const QString &path,
                                                 const QList<BriefingDocument *> &documents);
    static QString createPDFFileFromImageDocuments(BriefingSection *section, const QString &path,
                                                   const QList<BriefingDocument *> &documents);
    static QString createTemplateFile(BriefingSection *section, const QString &fileName, const QString &folder);

    // XML section files; the tree's Document elements carry a Text child with the document's text
    // (text documents) or none (XML documents, which the stylesheet reads itself).
    static QString createXMLFileFromDocuments(const QString &fileName, const QString &folder,
                                              const QList<BriefingDocument *> &documents, ArincMappingSection *mapping);
    static QString createXMLFileFromXmlDocuments(const QString &fileName, const QString &folder,
                                                 const QList<BriefingDocument *> &documents, ArincMappingSection *mapping);
    static void topicNames(QStringList *names, QMap<QString, QList<BriefingDocument *>> *topicDocuments,
                           const QList<BriefingDocument *> &documents, const ArincMappingSection *mapping);
    static QString createEnrichtedXmlFile(const QString &fileName, const QString &folder, ArincMappingSection *mapping,
                                          const OVXMLElement &root);

    // The XML section file turned into HTML by its stylesheet through the XSLT layer, written as
    // fileName + ".html" beside it. The stylesheet may read only files of the folder it lies in,
    // writes nothing, reaches no network, and is stopped when it recurses or loops without end.
    // Empty and the error when the section has no XML file or the stylesheet fails.
    static QString createHTMLFileInWorkingFolder(BriefingSection *section, const QString &folder, OVError *error = nullptr);

    static QDateTime minUpdateDateTime(const BriefingSection *section);
    static QDateTime maxOriginalDateTime(const BriefingSection *section);

    // Removes the section file from the briefing's temporary folder (never from the EFF folder).
    static void prepareForDeletion(BriefingSection *section);
};
