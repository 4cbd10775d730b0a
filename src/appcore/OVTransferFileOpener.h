#pragma once

#include <QString>

class QWidget;

// Opens a file of the transfer area in the app's own viewer for its kind, pushed on the
// navigation controller of the screen that asks: a PDF in the PDF reader, a picture in the file
// preview, a zip as an HTML-zip document and an ePub as a book, both expanded into the hidden
// folder beside the file ("." and the file name without its extension). The kind comes from the
// name's extension as the app's declared document types know it, a picture from its content.
// Anything else is not the app's to open: the caller hands it to the desktop. Main thread only.
namespace OVTransferFileOpener {

enum class Viewer { None, PDF, Picture, HTMLZip, Book };

Viewer viewerForFile(const QString &path);
// The hidden folder an HTML zip or a book at the path is expanded into.
QString expandFolderForFile(const QString &path);
// False when the app has no viewer for the file (the caller hands it on). A file of a kind the
// app opens that turns out damaged is answered with an alert, and true.
bool openFile(QWidget *presenter, const QString &path);
// Makes this the transfer area's way of opening files in the app.
void install();

}
