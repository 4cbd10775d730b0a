#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

// How files the crew brings in from the Transfer Area tab's import menu land in the active folder:
// picked documents by a plain copy that never replaces a file, picked and camera pictures as JPEG
// files under a name of their own that never replaces a crew file either. Any thread.
namespace OVTransferImport {

// A path in the folder for the name that no entry takes yet: the name itself, else "-1", "-2", ...
// before its extension. Empty when the name is not one plain component.
QString freePath(const QString &folder, const QString &name);
// A camera picture's name: "IMG_" with the month, day, calendar year, minute and second of the
// time ("MMddyyyymmss"), then ".jpeg".
QString cameraImageName(const QDateTime &time);
// A picked picture's name for JPEG bytes: the picked name, its extension made ".jpeg" unless it
// says JPEG already.
QString pickedImageName(const QString &originalName);
// Writes the image as a JPEG of the highest quality into the folder under the name (or its free
// variant), through a temporary file; the path written, or empty.
QString writeJPEG(const QImage &image, const QString &folder, const QString &name);
// Copies a picked document into the folder under its own name, whole or not at all; an existing
// entry of that name stays and nothing is copied (logged). Whether it was copied.
bool copyDocument(const QString &sourcePath, const QString &folder);

}
