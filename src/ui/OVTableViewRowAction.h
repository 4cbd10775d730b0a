#pragma once

#include "platform/store/OVIndexPath.h"

#include <QColor>
#include <QString>
#include <functional>
#include <memory>

// One of a row's trailing actions ("Delete", "Copy", ...): what the row shows when it is dragged
// to the left, and what its secondary click lists. A destructive action is drawn in red. The
// handler gets the action and the row; the table closes the actions after it has run.
class OVTableViewRowAction
{
public:
    enum Style { StyleNormal = 0, StyleDestructive = 1 };
    using Handler = std::function<void(OVTableViewRowAction *action, const OVIndexPath &indexPath)>;

    static std::shared_ptr<OVTableViewRowAction> rowActionWithStyle(Style style, const QString &title, Handler handler);

    Style style() const { return m_style; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    // An invalid colour: the style's colour.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    // An id for finding the action's button (its object name).
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }

    void perform(const OVIndexPath &indexPath);

private:
    Style m_style = StyleNormal;
    QString m_title;
    QColor m_backgroundColor;
    QString m_identifier;
    Handler m_handler;
};

using OVTableViewRowActionList = QList<std::shared_ptr<OVTableViewRowAction>>;
