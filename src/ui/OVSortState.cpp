/*
 * Holds a list's chosen order, column and view, and turns them into bytes and back. The setters
 * signal real changes only, so an owner can connect to them and store what encode returns. decode
 * checks the root, the class name and the kinds of the values before it builds an object, so a
 * refused archive leaves no half-filled state.
 */
#include "ui/OVSortState.h"

#include "platform/foundation/OVPropertyList.h"

#include <QVariantMap>

namespace {
const QString classKey = QStringLiteral("$class");
const QString className = QStringLiteral("OVSortState");
const QString sortOrderKey = QStringLiteral("sortOrder");
const QString columnKey = QStringLiteral("sortColumn");
const QString viewKey = QStringLiteral("viewColumn");

OVError sortStateArchiveError(const QString &text)
{
    return OVError(OVError::appDomain(), 4864, QStringLiteral("The data couldn’t be read because it isn’t in the correct format."), text);
}

// An absent value passes as text, because encode leaves out null strings; a present one must be a
// real string, not a number that could be converted.
bool isText(const QVariant &value) { return !value.isValid() || value.typeId() == QMetaType::QString; }
}

OVSortState::OVSortState(QObject *parent)
    : QObject(parent)
{
}

void OVSortState::setSortOrder(uint sortOrder)
{
    // Writing the value already held emits nothing, so an owner that stores on each signal does
    // not store again.
    if (m_sortOrder == sortOrder)
        return;
    m_sortOrder = sortOrder;
    Q_EMIT sortOrderChanged();
}

void OVSortState::setSortColumn(const QString &sortColumn)
{
    if (m_sortColumn == sortColumn)
        return;
    m_sortColumn = sortColumn;
    Q_EMIT sortColumnChanged();
}

void OVSortState::setViewColumn(const QString &viewColumn)
{
    if (m_viewColumn == viewColumn)
        return;
    m_viewColumn = viewColumn;
    Q_EMIT viewColumnChanged();
}

QByteArray OVSortState::encode() const
{
    QVariantMap archive{{classKey, className}, {sortOrderKey, qint64(m_sortOrder)}};
    // Only a null string is left out; an empty one that is not null is written. A missing key
    // reads back as a null string.
    if (!m_sortColumn.isNull())
        archive.insert(columnKey, m_sortColumn);
    if (!m_viewColumn.isNull())
        archive.insert(viewKey, m_viewColumn);
    return OVPropertyList::write(archive, OVPropertyList::Format::Binary);
}

std::unique_ptr<OVSortState> OVSortState::decode(const QByteArray &archive, OVError *error)
{
    OVError readError;
    const std::optional<QVariant> root = OVPropertyList::read(archive, &readError);
    if (!root) {
        OVError::fail(error, sortStateArchiveError(readError.text().isEmpty() ? readError.title() : readError.text()));
        return nullptr;
    }
    if (root->typeId() != QMetaType::QVariantMap) {
        OVError::fail(error, sortStateArchiveError(QStringLiteral("The archive holds no keyed object.")));
        return nullptr;
    }
    const QVariantMap map = root->toMap();
    if (map.value(classKey).toString() != className) {
        OVError::fail(error, sortStateArchiveError(QStringLiteral("The archive holds an object of another class.")));
        return nullptr;
    }
    const QVariant order = map.value(sortOrderKey);
    const QVariant column = map.value(columnKey);
    const QVariant view = map.value(viewKey);
    // A missing order is accepted and ends as 0. A present one must be an integer: 2 passes, the
    // text "2" does not.
    bool orderIsNumber = !order.isValid();
    if (order.isValid()) {
        const int type = order.typeId();
        orderIsNumber = type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong || type == QMetaType::UInt;
    }
    if (!orderIsNumber || !isText(column) || !isText(view) || order.toLongLong() < 0) {
        OVError::fail(error, sortStateArchiveError(QStringLiteral("The archive holds a value of the wrong kind.")));
        return nullptr;
    }
    auto state = std::make_unique<OVSortState>();
    // The fields are set directly, so decoding emits no change signals.
    state->m_sortOrder = uint(order.toULongLong());
    state->m_sortColumn = column.toString();
    state->m_viewColumn = view.toString();
    return state;
}
