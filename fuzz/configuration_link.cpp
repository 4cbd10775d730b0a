// Links of the app's scheme as another program hands them over: configuration links ("config")
// and environment links, the user's confirmation given at once by a presenter without a dialog.
// Links to module resources are only parsed: they open screens.
#include "support/FuzzSupport.h"

#include "appcore/OVAppURLHandler.h"
#include "core/OVAlertPresenter.h"

#include <QUrl>

namespace {

class ConfigurationLinkConfirmingPresenter : public OVAlertPresenter
{
public:
    void showAlertWithTitle(const QString &, const QString &) override {}
    void confirmWithTitle(const QString &, const QString &, const QString &, const QString &,
                          std::function<void(bool)> completion) override
    {
        completion(true);
    }
    void showMessageAlertOnTop() override {}
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    static ConfigurationLinkConfirmingPresenter presenter;
    OVAlertPresenter::setCurrent(&presenter);

    const QUrl url(QString::fromUtf8(FuzzSupport::bytes(data, size)));
    const QString resource = OVAppURLHandler::resourceOfURL(url);
    OVAppURLHandler::parseQueryString(url.query(QUrl::FullyEncoded));
    if (!url.scheme().toLower().startsWith(QLatin1String("orvanta")))
        return 0;
    if (resource == QLatin1String("config") || resource.startsWith(QLatin1String("environment"))) {
        OVAppURLHandler handler;
        OVError error;
        handler.openURL(url, {}, &error);
    }
    return 0;
}
