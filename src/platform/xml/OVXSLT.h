#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

class OVXMLDocument;
class OVXSLTDelegate;

// XSLT 1.0 over libxslt: one job from an XML file and a stylesheet file to an output file, and
// one-shot transformations of bytes or documents.
//
// Stylesheets and their input come from servers, so a transformation may not write files, make
// folders or use the network, and reads files only inside one folder (its imports, includes and
// document() calls): the job's readable folder (a form's working folder), else the stylesheet's
// own. A document() call that may not read its file gives an empty node-set; the page is made. Input XML is parsed with the same limits as
// OVXMLDocument. Parameters are passed as strings, never evaluated as XPath. A stylesheet that
// loops or recurses without end is stopped by a limit and fails with an error that says so.
class OVXSLT
{
public:
    using Parameters = QMap<QString, QString>;

    OVXSLT() = default;
    OVXSLT(const QString &xmlPath, const QString &styleSheetPath, const QString &targetPath);

    QString xmlPath() const { return m_xmlPath; }
    void setXmlPath(const QString &path) { m_xmlPath = path; }
    QString styleSheetPath() const { return m_styleSheetPath; }
    void setStyleSheetPath(const QString &path) { m_styleSheetPath = path; }
    QString targetPath() const { return m_targetPath; }
    void setTargetPath(const QString &path) { m_targetPath = path; }
    // Not owned.
    OVXSLTDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVXSLTDelegate *delegate) { m_delegate = delegate; }
    Parameters parameters() const { return m_parameters; }
    void setParameters(const Parameters &parameters) { m_parameters = parameters; }
    // Where the job may read files; the stylesheet's folder when empty. It should hold the
    // stylesheet (imports resolve against the stylesheet's place).
    QString readableFolder() const { return m_readableFolder; }
    void setReadableFolder(const QString &folder) { m_readableFolder = folder; }

    // Runs the job on the calling thread. The output replaces whatever stood at the target (a
    // folder included) only when the transformation succeeded; on failure the target is left
    // as it was and the error says why. The delegate is told in either case.
    bool transform(OVError *error = nullptr);

    static std::optional<QByteArray> transformData(const QByteArray &xml, const QString &styleSheetPath,
                                                   const Parameters &parameters = {}, OVError *error = nullptr);
    static std::optional<QByteArray> transformDocument(const OVXMLDocument &document, const QString &styleSheetPath,
                                                       const Parameters &parameters = {}, OVError *error = nullptr);
    // The stylesheet given as bytes; its imports and includes are read from styleSheetFolder.
    static std::optional<QByteArray> transformDataWithStyleSheetData(const QByteArray &xml, const QByteArray &styleSheet,
                                                                     const QString &styleSheetFolder,
                                                                     const Parameters &parameters = {},
                                                                     OVError *error = nullptr);

    // The XPath steps one transformation may take before it is stopped with an error (an
    // endless loop); deep recursion is stopped at 1000 nested templates. Hosts and tests may
    // lower it; 0 restores the default.
    static constexpr unsigned long defaultOperationLimit = 50'000'000;
    static unsigned long operationLimit();
    static void setOperationLimit(unsigned long steps);

    // The page a screen shows where an eForm's or a briefing section's page could not be made:
    // it says so, with the reason (escaped) when there is one, in the day or the night colours.
    static QString pageCannotBeMadeHTML(const QString &reason = QString(), bool night = false);

private:
    QString m_xmlPath;
    QString m_styleSheetPath;
    QString m_targetPath;
    OVXSLTDelegate *m_delegate = nullptr;
    Parameters m_parameters;
    QString m_readableFolder;
};
