#pragma once

#include <QString>
#include <functional>

class QObject;
class QWidget;

// The transfer area's file picker as a page's bridge asks for it: a sheet over parent at the
// folder (relative to the transfer root) that hands the chosen path, or an empty text when the
// crew cancels, once; and that sheet closed without a choice. Main thread.
namespace OVPageFilePicker {

QObject *open(QWidget *parent, const QString &relativeFolder, std::function<void(const QString &chosen)> chosen);
void close(QObject *sheet);

}
