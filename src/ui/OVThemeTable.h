#pragma once

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// A theme colour as the tables write it: four single-precision components. Kept apart from
// QColor (16 bits a channel) so that style-sheet text shows an alpha of 0.5 as 0.5.
struct OVThemeColor
{
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;

    // Components outside 0..1 are clamped, which is how a screen shows them.
    QColor toQColor() const;
    bool operator==(const OVThemeColor &) const = default;
};

enum class OVStatusBarStyle { Default = 0, LightContent = 1, DarkContent = 3 };

// One colour theme's table and everything about it that needs no widget: the conversion of
// table entries into colours, raw values, the status-bar keys and the style sheet the web pages
// receive. OVUITheme adds the operations that paint widgets.
//
// "No colour" is an invalid QColor throughout.
class OVThemeTable
{
public:
    explicit OVThemeTable(const QVariantMap &colorsDictionary = {});
    virtual ~OVThemeTable() = default;

    QVariantMap themeParametersDictionary() const { return m_themeParametersDictionary; }
    void setThemeParametersDictionary(const QVariantMap &dictionary);
    // "day" or "night", as the theme manager names it.
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    QColor colorForName(const QString &key) const;
    // The raw table value (an invalid QVariant when absent).
    QVariant stringForName(const QString &key) const;
    qint64 intForName(const QString &key) const;

    static QColor colorFromDictionary(const QVariantMap &dictionary, const QString &key);
    static QColor colorForKey(const QString &formKey, const QVariant &value);
    static QColor colorWithRGB(const QVariant &value);
    static QColor colorWithHSB(const QVariant &value);
    static QColor colorWithWhite(const QVariant &value);
    static QColor colorWithSelector(const QVariant &value);
    static QColor colorWithCSS(const QVariant &value);

    // The same conversions, keeping the exact single-precision components.
    std::optional<OVThemeColor> themeColorForName(const QString &key) const;
    static std::optional<OVThemeColor> themeColorFromDictionary(const QVariantMap &dictionary, const QString &key);
    static std::optional<OVThemeColor> themeColorForKey(const QString &formKey, const QVariant &value);
    static std::optional<OVThemeColor> parseCSSColor(const QString &text);

    // The fifteen standard colour names, in their fixed order.
    static const QStringList &colorNameArray();
    static bool inNameArray(const QString &name);

    // The theme's style sheet: the template OVTheme.css with the theme's name and colours filled.
    QString cssThemeString() const;
    QString cssThemeStringWithTemplate(const QString &cssTemplate) const;
    // A colour as the style sheet writes it: rgb(r, g, b), or rgba(r, g, b, a) unless alpha is 1.
    static QString cssTextOfColor(const OVThemeColor &color);
    // The twelve keys used only by the style sheet, in the order they are filled.
    static const QStringList &cssColorKeys();
    // Every colour key both tables must hold.
    static const QStringList &requiredColorKeys();

    // The UTF-8 text of a shipped resource (looked up at the top of the resources and in
    // themes/); empty when it does not exist.
    static QString stringFromResource(const QString &name, const QString &extension);

    OVStatusBarStyle preferredStatusBarStyle() const;
    OVStatusBarStyle preferredStatusBarStyleForHomeTab() const;

private:
    QVariantMap m_themeParametersDictionary;
    QString m_name;
    // The colours of the table's own entries as they were first asked for (a screen asks for the
    // same few names again and again; each is read from its text once).
    mutable QMutex m_colorsMutex;
    mutable QHash<QString, std::optional<OVThemeColor>> m_colors;
};
