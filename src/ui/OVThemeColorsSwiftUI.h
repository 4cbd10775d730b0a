/*
 * Offers cached theme colours as read-only properties: the getters return the stored fields
 * without asking the theme, and readColors is what refills them.
 */
#pragma once

#include <QColor>
#include <QObject>

// The four theme colours that list-style screens bind to; they follow every theme switch and
// signal each change so bound views repaint.
class OVThemeColorsSwiftUI : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor tableViewBackgroundColor READ tableViewBackgroundColor NOTIFY tableViewBackgroundColorChanged)
    Q_PROPERTY(QColor navigationBarColor READ navigationBarColor NOTIFY navigationBarColorChanged)
    Q_PROPERTY(QColor navigationTintColor READ navigationTintColor NOTIFY navigationTintColorChanged)
    Q_PROPERTY(QColor textTintColor READ textTintColor NOTIFY textTintColorChanged)
public:
    // The colours are read during construction, so the getters can be used at once, without
    // waiting for a signal.
    explicit OVThemeColorsSwiftUI(QObject *parent = nullptr);

    QColor tableViewBackgroundColor() const { return m_tableViewBackgroundColor; }
    QColor navigationBarColor() const { return m_navigationBarColor; }
    QColor navigationTintColor() const { return m_navigationTintColor; }
    QColor textTintColor() const { return m_textTintColor; }

Q_SIGNALS:
    // The signals carry no value; a listener fetches the colour through the getter.
    void tableViewBackgroundColorChanged();
    void navigationBarColorChanged();
    void navigationTintColorChanged();
    void textTintColorChanged();

private:
    // Emits all four signals on every run, even for a colour that stayed the same.
    void readColors();

    QColor m_tableViewBackgroundColor;
    QColor m_navigationBarColor;
    QColor m_navigationTintColor;
    QColor m_textTintColor;
};
