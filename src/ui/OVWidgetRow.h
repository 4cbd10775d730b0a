#pragma once

#include <QColor>
#include <QString>

// One row of a home widget: a figure (already formatted: a count, or a short text) beside its
// caption, with a spinner beside the figure while something is being worked out, and an
// optional colour for both texts. A plain value, copied between the calculating worker and the
// main thread.
class OVWidgetRow
{
public:
    OVWidgetRow() = default;
    OVWidgetRow(const QString &number, const QString &prompt) : m_number(number), m_prompt(prompt) {}
    static OVWidgetRow initWithNumber(const QString &number, const QString &prompt) { return OVWidgetRow(number, prompt); }

    QString number() const { return m_number; }
    void setNumber(const QString &number) { m_number = number; }
    QString prompt() const { return m_prompt; }
    void setPrompt(const QString &prompt) { m_prompt = prompt; }
    bool activityIndicatorVisible() const { return m_activityIndicatorVisible; }
    void setActivityIndicatorVisible(bool visible) { m_activityIndicatorVisible = visible; }
    bool numberTextFieldNotBold() const { return m_numberTextFieldNotBold; }
    void setNumberTextFieldNotBold(bool notBold) { m_numberTextFieldNotBold = notBold; }
    // Invalid for the theme's colours.
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }

    bool operator==(const OVWidgetRow &other) const = default;

private:
    QString m_number;
    QString m_prompt;
    bool m_activityIndicatorVisible = false;
    bool m_numberTextFieldNotBold = false;
    QColor m_textColor;
};
