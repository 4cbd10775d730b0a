/*
 * Turns the lists read from the user defaults into a sidebar arrangement and writes each change
 * back. Both lists are held in memory: reload() fills them, the queries read them, and the
 * mutators change them and then call store(), which saves both together and emits changed(). Calls
 * that alter nothing return before store(), so they cause neither a write nor a signal.
 */
#include "shell/OVTabViewCustomization.h"

#include "platform/foundation/OVUserDefaults.h"

#include <QVariantMap>
#include <algorithm>

namespace {

const QString tabOrderKey = QStringLiteral("order");
const QString hiddenKey = QStringLiteral("hidden");

// Only texts count: a damaged or foreign value must not take tabs away.
QStringList textsOf(const QVariant &value)
{
    QStringList texts;
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return texts;
    for (const QVariant &entry : value.toList()) {
        if (entry.typeId() == QMetaType::QString && !entry.toString().isEmpty() && !texts.contains(entry.toString()))
            texts.append(entry.toString());
    }
    return texts;
}

}

OVTabViewCustomization::OVTabViewCustomization(OVUserDefaults *defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults ? defaults : OVUserDefaults::standardUserDefaults())
{
    reload();
}

// Replaces both lists, dropping whatever the store no longer holds, and does not emit changed().
void OVTabViewCustomization::reload()
{
    const QVariant stored = m_defaults->objectForKey(userDefaultsKey());
    const QVariantMap map = stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
    m_order = textsOf(map.value(tabOrderKey));
    m_hidden = textsOf(map.value(hiddenKey));
}

QList<OVTab> OVTabViewCustomization::orderedTabs(const QList<OVTab> &tabs) const
{
    QList<QPair<qsizetype, OVTab>> ranked;
    ranked.reserve(tabs.size());
    for (qsizetype index = 0; index < tabs.size(); ++index) {
        const qsizetype position = m_order.indexOf(identifierForTab(tabs.at(index)));
        // Unlisted tabs rank after every listed one: with the order C, A and the tabs A, B, C the
        // ranks are 1, 2 + 1 = 3 and 0, giving C, A, B.
        ranked.append({position >= 0 ? position : m_order.size() + index, tabs.at(index)});
    }
    // Tabs with equal titles share an identifier and so a rank; the stable sort keeps them in the
    // order given.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &left, const auto &right) { return left.first < right.first; });
    QList<OVTab> ordered;
    ordered.reserve(ranked.size());
    for (const auto &entry : std::as_const(ranked))
        ordered.append(entry.second);
    return ordered;
}

bool OVTabViewCustomization::isHiddenInSidebar(const OVTab &tab) const
{
    return m_hidden.contains(identifierForTab(tab));
}

void OVTabViewCustomization::setHiddenInSidebar(const OVTab &tab, bool hidden)
{
    const QString identifier = identifierForTab(tab);
    if (hidden == m_hidden.contains(identifier))
        return;
    if (hidden)
        m_hidden.append(identifier);
    else
        m_hidden.removeAll(identifier);
    store();
}

// Hidden tabs count as places too, because orderedTabs() keeps them. Moving the last of A, B, C by
// -1 goes from 2 to 1 and stores A, C, B.
bool OVTabViewCustomization::moveTab(const QList<OVTab> &tabs, const OVTab &tab, int offset)
{
    QList<OVTab> ordered = orderedTabs(tabs);
    const QString identifier = identifierForTab(tab);
    qsizetype from = -1;
    for (qsizetype index = 0; index < ordered.size(); ++index) {
        if (identifierForTab(ordered.at(index)) == identifier) {
            from = index;
            break;
        }
    }
    const qsizetype to = from + offset;
    // An unknown tab needs its own test: from is -1 then, and an offset of 1 would make to a valid
    // 0.
    if (from < 0 || offset == 0 || to < 0 || to >= ordered.size())
        return false;
    ordered.move(from, to);
    QStringList order;
    for (const OVTab &entry : std::as_const(ordered)) {
        if (!order.contains(identifierForTab(entry)))
            order.append(identifierForTab(entry));
    }
    // Tabs not shown now keep their entry, after the ones that are.
    for (const QString &previous : std::as_const(m_order)) {
        if (!order.contains(previous))
            order.append(previous);
    }
    m_order = order;
    store();
    return true;
}

void OVTabViewCustomization::reset()
{
    if (isEmpty())
        return;
    m_order.clear();
    m_hidden.clear();
    store();
}

void OVTabViewCustomization::store()
{
    // An empty arrangement removes the key, which reload() reads back as two empty lists.
    if (isEmpty())
        m_defaults->removeObjectForKey(userDefaultsKey());
    else
        m_defaults->setObject(QVariantMap{{tabOrderKey, QVariant(m_order).toList()}, {hiddenKey, QVariant(m_hidden).toList()}},
                              userDefaultsKey());
    Q_EMIT changed();
}
