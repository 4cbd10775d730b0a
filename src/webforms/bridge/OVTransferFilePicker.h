#pragma once

#include <QString>
#include <functional>

class QObject;
class QWidget;

// The picker of one transfer-area file that a page opens over the bridge ("copyFileAtTransferPath",
// "readFileContentAtTransferPath"). The transfer area, which stands above the bridge, installs it
// once; until then open() gives nothing and the bridge answers the page as if the user cancelled.
// Main thread.
class OVTransferFilePicker
{
public:
    // Opens a picker over `parent` at the folder (relative to the transfer root). `chosen` hears
    // once the chosen file's path relative to the transfer root, or an empty text when the user
    // cancels; the picker then closes itself and is deleted. Returns the picker's window.
    using Opener = std::function<QObject *(QWidget *parent, const QString &relativeFolder,
                                           std::function<void(const QString &chosen)> chosen)>;
    // Closes a picker that the opener returned, without a choice and without calling `chosen`.
    using Closer = std::function<void(QObject *picker)>;

    static void install(Opener opener, Closer closer);
    static QObject *open(QWidget *parent, const QString &relativeFolder, std::function<void(const QString &chosen)> chosen);
    static void dismissSilently(QObject *picker);
};
