#include "OVFileItem.h"

#include <QFileInfo>

OVFileItem::OVFileItem(const QUrl &url)
    : m_url(url)
    , m_name(QFileInfo(url.path()).fileName())
{
}
