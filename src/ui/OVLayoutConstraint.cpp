/*
 * Stores a distance and its active state, and emits changed() only when a setter brings a value
 * that differs from the stored one.
 */
#include "ui/OVLayoutConstraint.h"

OVLayoutConstraint::OVLayoutConstraint(double constant, QObject *parent)
    : QObject(parent), m_constant(constant)
{
}

void OVLayoutConstraint::setConstant(double constant)
{
    if (m_constant == constant)
        return;
    m_constant = constant;
    Q_EMIT changed();
}

void OVLayoutConstraint::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT changed();
}
