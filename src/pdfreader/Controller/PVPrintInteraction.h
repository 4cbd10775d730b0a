#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QWidget;

// One thing to print: a PDF file, or PDF bytes when there is no file.
struct PVPrintItem
{
    QUrl fileURL;
    QByteArray data;
};

// Draws print items onto a paged device (a printer, a PDF writer): every page of every item in
// order, each page fitted upright and centred into the device's page and drawn by the PDF
// renderer with the annotations its file holds (links excepted: a printout has nothing to tap).
// A page range (1-based over all items together, 0 for no bound) limits what is drawn.
// Stateless; the thread that owns the device.
namespace PVPrintRenderer {

// Called before each page with the number of pages drawn so far and the number to draw; false
// stops the job.
using Progress = std::function<bool(int drawn, int count)>;
// The number of pages drawn; -1, with the error, when an item cannot be opened or the device
// refuses a page.
int printItems(QPagedPaintDevice &device, const QList<PVPrintItem> &items, int fromPage = 0, int toPage = 0,
               const Progress &progress = {}, OVError *error = nullptr);

}

// The platform's print panel over print items: the printer, copies and page range are chosen in
// the panel, and the job runs when it is accepted. Made by the on-demand module (Qt's print
// support is not in the library). Main thread.
class PVPrintInteraction : public QObject
{
    Q_OBJECT
public:
    // A new panel; none, with the error, when the on-demand module cannot make one.
    static std::unique_ptr<PVPrintInteraction> create(OVError *error = nullptr);
    // Whether the desktop has a printer, or the panel can print to a file at least.
    static bool isPrintingAvailable() { return true; }

    // Shows the panel window-modal over the parent with the job's name; false when it could not
    // be shown (no items). The job runs once the panel is accepted, then finished is emitted.
    virtual bool present(const QList<PVPrintItem> &items, const QString &jobName, QWidget *parent) = 0;
    // Takes the panel down without printing.
    virtual void dismiss() = 0;
    virtual bool isPresented() const = 0;
    // The job name the panel got.
    virtual QString jobName() const = 0;
    // Preselects printing into a PDF file there (what the panel's "print to file" does); for
    // tests and for a desktop without printers.
    virtual void setOutputFileName(const QString &path) = 0;

Q_SIGNALS:
    // After a job ran (completed false with the error's text) or the panel was cancelled
    // (completed false, no text).
    void finished(bool completed, const QString &errorText);
    // The panel went away, printed or not.
    void dismissed();
};
