#include "platform/pdf/OVPDFRasterizer.h"

#include "platform/foundation/OVOnDemandModule.h"

#include <QTransform>

#include <mutex>

namespace {

std::mutex &ovRasterizerFactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

OVPDFRasterizer::Factory &ovRasterizerFactory()
{
    static OVPDFRasterizer::Factory factory;
    return factory;
}

}

QImage OVPDFRasterizer::renderPageArea(int pageIndex, const QSize &fullSize, const QRect &clip, int extraRotation)
{
    const bool turned = extraRotation == 90 || extraRotation == 270;
    QImage whole = renderPage(pageIndex, turned ? fullSize.transposed() : fullSize);
    if (whole.isNull())
        return {};
    if (extraRotation % 360 != 0)
        whole = whole.transformed(QTransform().rotate(extraRotation));
    return whole.copy(clip);
}

void OVPDFRasterizer::installFactory(Factory factory)
{
    std::lock_guard<std::mutex> guard(ovRasterizerFactoryMutex());
    ovRasterizerFactory() = std::move(factory);
}

bool OVPDFRasterizer::hasFactory()
{
    std::lock_guard<std::mutex> guard(ovRasterizerFactoryMutex());
    return bool(ovRasterizerFactory());
}

std::unique_ptr<OVPDFRasterizer> OVPDFRasterizer::create()
{
    Factory factory;
    {
        std::lock_guard<std::mutex> guard(ovRasterizerFactoryMutex());
        factory = ovRasterizerFactory();
    }
    if (factory)
        return factory();
    return OVOnDemandModule::create<OVPDFRasterizer>();
}
