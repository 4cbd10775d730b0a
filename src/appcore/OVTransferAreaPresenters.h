#pragma once

#include <QString>

class OVNavigationController;
class QWidget;

// What the transfer area's screens show of the layers above them. A file of the transfer area
// opens in the app's own viewer for its kind, pushed on the navigation controller of the screen
// that asks: a PDF in the tabbed PDF viewer (with the tabs left open last time), a picture in the
// file preview, a zip in the HTML-zip viewer and an ePub in the book reader, both expanded into
// the hidden folder beside the file ("." and the file name without its extension); a backup is restored into the Documents folder once the crew
// agrees, an eForm archive opens in the eForm page from Documents/"Extracted", and a flight-folder
// package is imported into the briefings. Unpacking runs on a worker under the loading overlay,
// with its progress; what it gives is shown on the main thread. The kind comes from the name's
// extension as the app's declared document types know it, a picture from its content.
// Any other file shows in the web preview, which reads that file only. The peer store's
// connection and its list of devices come from the store. The app's root puts these into the
// transfer area's hooks. Main thread only.
namespace OVTransferAreaPresenters {

enum class Viewer { None, PDF, Picture, HTMLZip, Book, Backup, EForm, FlightFolder };

Viewer viewerForFile(const QString &path);
// The hidden folder an HTML zip or a book at the path is expanded into.
QString expandFolderForFile(const QString &path);
// False when there is no such file (the caller hands it on). A file of a kind the
// app opens that turns out damaged is answered with an alert, and true.
bool openFile(QWidget *presenter, const QString &path);
// The navigation controller a screen of the transfer area pushes on: its split view's, else the
// one it stands in.
OVNavigationController *navigationControllerOf(QWidget *presenter);
// The peer store's list of devices, pushed on that navigation controller with its bar shown (the
// split view hides the stack's bar under its own; the list needs it for the way back).
void showPeerStorePeers(QWidget *presenter);
// The backup screen, as a form sheet over the presenter.
void showBackup(QWidget *presenter);

}
