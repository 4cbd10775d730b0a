#pragma once

// What the annotation tests ask of outside readers of a saved file: poppler (through its
// introspection binding) and qpdf.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace AnnotationTestSupport {

// The annotations poppler finds on a page (0-based): objects with "type" (poppler's type name,
// such as "POPPLER_ANNOT_LINK"), "contents", "area" [x1, y1, x2, y2], "color" [r, g, b] (0..1)
// or null, and for links "target" (the destination's page number, 1-based, or the URI).
// Null on a failure to run poppler.
inline QJsonArray popplerAnnotations(const QString &path, int page)
{
    static const char *script = R"PY(
import json, sys
import gi
gi.require_version('Poppler', '0.18')
from gi.repository import Poppler, GLib
document = Poppler.Document.new_from_file(GLib.filename_to_uri(sys.argv[1], None), None)
found = []
for mapping in document.get_page(int(sys.argv[2])).get_annot_mapping():
    annotation = mapping.annot
    color = annotation.get_color()
    entry = {'type': annotation.get_annot_type().value_name, 'contents': annotation.get_contents() or '',
             'area': [mapping.area.x1, mapping.area.y1, mapping.area.x2, mapping.area.y2],
             'color': [color.red / 65535, color.green / 65535, color.blue / 65535] if color else None}
    found.append(entry)
for mapping in document.get_page(int(sys.argv[2])).get_link_mapping():
    action = mapping.action
    target = None
    if action.type == Poppler.ActionType.GOTO_DEST:
        destination = action.goto_dest.dest
        if destination.type == Poppler.DestType.NAMED:
            destination = document.find_dest(destination.named_dest)
        target = destination.page_num if destination else None
    elif action.type == Poppler.ActionType.URI:
        target = action.uri.uri
    elif action.type == Poppler.ActionType.GOTO_REMOTE:
        target = action.goto_remote.file_name
    elif action.type == Poppler.ActionType.NAMED:
        target = action.named.named_dest
    found.append({'type': 'link-action', 'action': action.type.value_name, 'target': target,
                  'area': [mapping.area.x1, mapping.area.y1, mapping.area.x2, mapping.area.y2]})
print(json.dumps(found))
)PY";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path, QString::number(page)});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// qpdf's JSON of the file's objects ("obj:N 0 R" → value), newest revision.
inline QJsonObject qpdfObjects(const QString &path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=qpdf"), path});
    qpdf.waitForFinished(120000);
    const QJsonObject json = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object();
    // The header first, then the objects.
    QJsonObject objects;
    for (const QJsonValue &part : json.value(QStringLiteral("qpdf")).toArray())
        if (part.isObject())
            objects = part.toObject();
    return objects;
}

inline bool qpdfCheck(const QString &path, QString *output = nullptr)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    qpdf.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
    return qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

} // namespace AnnotationTestSupport
