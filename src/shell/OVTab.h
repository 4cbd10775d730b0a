#pragma once

#include <QColor>
#include <QString>
#include <optional>

// One tab of the sidebar shell. Equal when the ids and the badges (text and colour) are equal;
// title, image and the other fields do not take part.
struct OVTab
{
    QString id;
    qint64 rawValue = 0;
    QString title;
    QString imageName;
    QString moduleName;
    bool isActionTab = false;
    std::optional<QString> badgeValue;
    std::optional<QColor> badgeColor;

    bool operator==(const OVTab &other) const
    {
        return id == other.id && badgeValue == other.badgeValue && badgeColor == other.badgeColor;
    }
    bool operator!=(const OVTab &other) const { return !(*this == other); }
};

size_t qHash(const OVTab &tab, size_t seed = 0);
