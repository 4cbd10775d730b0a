/*
 * Adapts the file picker to callers that take one plain text: a picked path passes unchanged, a
 * missing one becomes an empty text.
 */
#include "transfer/area/screens/OVPageFilePicker.h"

#include "transfer/area/screens/OVFilePickerViewController.h"

#include <QDialog>

namespace OVPageFilePicker {

QObject *open(QWidget *parent, const QString &relativeFolder, std::function<void(const QString &chosen)> chosen)
{
    return OVFilePickerViewController::presentPicker(parent, relativeFolder, [chosen = std::move(chosen)](const std::optional<QString> &path) {
        if (chosen)
            chosen(path.value_or(QString()));
    });
}

void close(QObject *sheet)
{
    // The picker goes first because dismissSilently leaves the handler uncalled; the plain close
    // serves a dialog without a picker.
    if (OVFilePickerViewController *picker = OVFilePickerViewController::topPickerOfSheet(sheet))
        picker->dismissSilently();
    else if (auto *dialog = qobject_cast<QDialog *>(sheet))
        dialog->close();
}

}
