#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QFileInfo;
class QSvgRenderer;

// Drawings of SVG files kept on disk: a file that takes long to draw (a logo with text in it) is
// drawn once and later starts read the pixels back instead of drawing it again. A drawing is
// kept under a name made of the file's path, size and time, the box it fits and the Qt version,
// so a changed file or another Qt draws anew. The path of a shipped file (one under
// OVBundle::resourcesFolderPath()) is the one relative to that folder, so that the build tree and
// an installed app name its drawings alike; other files go by their absolute path.
//
// The build draws what a first start draws and ships it in the prepared folder (preparedFolder()):
// a lookup that finds nothing in the app's own folder reads that folder next, under the same name,
// and uses what it finds as a kept drawing. That folder is only ever read.
//
// Any thread; one caller per folder at a time.
namespace OVKeptDrawing {

// The app's folder of kept drawings, in its caches folder.
QString appFolder();
// The drawings the build prepared for a first start: Drawings in OVBundle::preparedFolderPath().
// Empty when there is no prepared folder.
QString preparedFolder();
// Where the prepared folder would hold what is kept under keptPath (a drawing or a size): the
// same name there. Empty when there is no prepared folder (read() and readSize() of it find
// nothing).
QString preparedPath(const QString &keptPath);

// The SVG file drawn to fit box in its own proportions, transparent around it: the kept drawing
// in folder when a whole one is there, else the prepared one (nothing is written for it), else
// drawn now and kept in folder. Null when the file is no image.
QImage svgImage(const QString &svgPath, const QSize &box, const QString &folder);

// The renderer's picture drawn into a transparent image of that size (what svgImage keeps).
QImage drawnImage(QSvgRenderer &renderer, const QSize &size);

// On a start that has kept no drawing yet (the first one, or one after the caches were emptied)
// and finds none prepared, loads the SVG library now, on the calling thread: such a start draws
// its icons and logos from their files, and a worker that loads the library while the window is
// set up spares the first drawing that wait. Does nothing where drawings are kept or prepared.
void loadRendererWhenNothingKept();

// Reads what the build prepared (the drawings and sizes of the first screen) on a worker, ahead
// of the lookups that ask for them (OVReadAhead): a start's first screen takes them from memory.
// Whether the build prepared any (a start with them has no SVG library to load ahead).
bool readPreparedAhead();

// Where svgImage keeps the drawing of that file in that box. (Given the file's information, what
// it knows of the file already is not asked again.)
QString keptPath(const QString &svgPath, const QSize &box, const QString &folder);
QString keptPath(const QFileInfo &svgFile, const QSize &box, const QString &folder);

// Where the file's own size (its default size) is kept, for measuring the file without reading
// it: a measure asked for a size that no kept drawing has (a tab bar measures its icons at its
// small size before it is given the size it draws them at).
QString keptSizePath(const QString &svgPath, const QString &folder);
QString keptSizePath(const QFileInfo &svgFile, const QString &folder);
// The kept size: two 32-bit numbers in the machine's order. An invalid size when there is none
// or the file is not one (an empty one is a file without a size of its own).
QSize readSize(const QString &path);
// Written as keep writes a drawing.
bool keepSize(const QString &path, const QSize &size);

// The kept form: the width and height (two 32-bit numbers in the machine's order), then the
// premultiplied pixels as they are, so reading decodes nothing. A file of another length (cut
// off, or written by another machine) reads as null.
QImage read(const QString &path);
// What a lookup finds under a kept name: the drawing (or size) kept there when a whole one is,
// else the one the build prepared under the same name.
QImage readKept(const QString &keptPath);
QSize readKeptSize(const QString &keptSizePath);
// Writes beside the name and then moves the file into place, so a reader never meets half a
// drawing under it. No sync to disk: it is a cache, and a torn file reads as null.
bool keep(const QString &path, const QImage &image);

}
