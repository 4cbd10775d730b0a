#include "platform/pdf/OVPDFRasterizer.h"

#include "platform/foundation/OVOnDemandModule.h"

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
