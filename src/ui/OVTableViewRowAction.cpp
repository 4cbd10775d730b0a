/*
 * Creates row actions as shared objects and runs their stored handler on request; an action with
 * an empty handler does nothing when performed.
 */
#include "ui/OVTableViewRowAction.h"

std::shared_ptr<OVTableViewRowAction> OVTableViewRowAction::rowActionWithStyle(Style style, const QString &title, Handler handler)
{
    auto action = std::make_shared<OVTableViewRowAction>();
    action->m_style = style;
    action->m_title = title;
    action->m_handler = std::move(handler);
    return action;
}

void OVTableViewRowAction::perform(const OVIndexPath &indexPath)
{
    if (m_handler)
        m_handler(this, indexPath);
}
