#pragma once

#include <QObject>

// One named distance of a screen built in code: a constant in points that the screen's own
// layout reads (a panel's height, a gap, an offset) and that other code may change at run time,
// as the screens of the home tab do with their panels. Changing the constant or the active state
// emits changed(), on which the owning screen lays itself out again; an inactive constraint
// counts as absent. Main thread only.
class OVLayoutConstraint : public QObject
{
    Q_OBJECT
public:
    explicit OVLayoutConstraint(double constant = 0, QObject *parent = nullptr);

    double constant() const { return m_constant; }
    void setConstant(double constant);
    bool isActive() const { return m_active; }
    void setActive(bool active);

Q_SIGNALS:
    void changed();

private:
    double m_constant;
    bool m_active = true;
};
