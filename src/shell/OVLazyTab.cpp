#include "shell/OVLazyTab.h"

#include "platform/foundation/OVMainThread.h"

#include <utility>

OVLazyTab::OVLazyTab(QWidget *parent) : QWidget(parent) {}

OVLazyTab::~OVLazyTab() = default;

QWidget *OVLazyTab::build()
{
    OV_ASSERT_MAIN_THREAD();
    if (m_built)
        return nullptr;
    m_built = true;
    // The builder may hold the tab's item and its definition: both go once the tab is made.
    const Builder builder = std::exchange(m_builder, {});
    return builder ? builder() : nullptr;
}
