#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QAbstractButton;

// How a help button looks, decided from the preference "helpButtonAppearance" and the theme in
// force: an icon (the default) or a filled button with a text. Nothing is stored; every value is
// read when asked for.
class OVHelpButtonAppearance
{
public:
    bool displayAsIcon() const;
    QString helpText() const;
    QIcon helpIcon() const;
    QColor tintColor() const;
    QColor backgroundColor() const;

    void customizeHelpButtonWithHelpButton(QAbstractButton *button) const;
};
