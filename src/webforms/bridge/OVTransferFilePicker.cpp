/*
 * Keeps one opener and one closer for the whole process and forwards the picker calls to them, so
 * the bridge can open a picker without knowing the code that builds it. Until install has run,
 * open returns null and dismissSilently does nothing. The pair has no lock; the main-thread
 * assertions in the public calls stand in for one.
 */
#include "webforms/bridge/OVTransferFilePicker.h"

#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSeams.h"

namespace {

struct TransferFilePickerHooks
{
    OVTransferFilePicker::Opener opener;
    OVTransferFilePicker::Closer closer;
};

// A local static is built at its first use, so static initialisers in other source files can call
// this in whatever order they run.
TransferFilePickerHooks &transferFilePickerHooks()
{
    static TransferFilePickerHooks hooks;
    return hooks;
}

} // namespace

void OVTransferFilePicker::install(Opener opener, Closer closer)
{
    OV_ASSERT_MAIN_THREAD();
    transferFilePickerHooks() = {std::move(opener), std::move(closer)};
}

OV_SEAM(OVTransferFilePicker::install, transferFilePickerHooks().opener && transferFilePickerHooks().closer,
        OVTransferFilePicker::install({}, {}));

QObject *OVTransferFilePicker::open(QWidget *parent, const QString &relativeFolder,
                                    std::function<void(const QString &chosen)> chosen)
{
    OV_ASSERT_MAIN_THREAD();
    const auto &opener = transferFilePickerHooks().opener;
    return OVSeams::filled(opener, "OVTransferFilePicker::install") ? opener(parent, relativeFolder, std::move(chosen)) : nullptr;
}

void OVTransferFilePicker::dismissSilently(QObject *picker)
{
    OV_ASSERT_MAIN_THREAD();
    const auto &closer = transferFilePickerHooks().closer;
    if (picker && OVSeams::filled(closer, "OVTransferFilePicker::install"))
        closer(picker);
}
