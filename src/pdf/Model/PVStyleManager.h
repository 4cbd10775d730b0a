#pragma once

#include "pdf/Helper/PVModel.h"

#include <QHash>
#include <QSet>
#include <QVariantMap>

#include <memory>
#include <mutex>

class OVClockTimer;
class PVAnnotation;

// A named set of annotation property values ("color", "lineWidth", "fontName", ...) that can be
// pushed onto an annotation. Archived with its name and its dictionary (colours as "#AARRGGBB").
class PVAnnotationStyle : public PVModel
{
public:
    PVAnnotationStyle() = default;
    explicit PVAnnotationStyle(const QString &name) : m_styleName(name) {}

    QString className() const override { return QStringLiteral("PVAnnotationStyle"); }
    QStringList propertyKeysInFormat(const QString &) const override { return {QStringLiteral("styleName"), QStringLiteral("styleDictionary")}; }
    std::shared_ptr<PVValueTransformer> transformerForKey(const QString &key) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

    QString styleName() const;
    void setStyleName(const QString &name);
    QVariantMap styleDictionary() const;
    void setStyleDictionary(const QVariantMap &dictionary);
    // An invalid value removes the entry.
    void setStyle(const QVariant &value, const QString &key);
    // Sets every entry the annotation has a property of (through its setters, so it changes).
    void applyStyleToAnnotation(PVAnnotation &annotation) const;

private:
    mutable std::mutex m_lock;
    QString m_styleName;
    QVariantMap m_styleDictionary;
};
using PVAnnotationStyleRef = std::shared_ptr<PVAnnotationStyle>;

inline const QString kPVStyleManagerStyles = QStringLiteral("kPVStyleManagerStyles");
inline const QString kPVStyleManagerLastUsedStyles = QStringLiteral("kPVStyleManagerLastUsedStyles");
inline const QString kPVStyleManagerGenericStyles = QStringLiteral("kPVStyleManagerGenericStyles");

// The styles kept per key, above all the last-used look of each annotation kind (key: its
// typeString): recorded from "PVAnnotationChangedNotification" for the properties in styleKeys,
// stored in the user defaults under "kPVStyleManagerStyles" 5 s after the last change of a burst.
// Any thread may ask; the save timer lives on the thread that made the manager.
class PVStyleManager
{
public:
    static PVStyleManager *sharedStyleManager();
    PVStyleManager();
    ~PVStyleManager();

    QSet<QString> styleKeys() const;
    void setStyleKeys(const QSet<QString> &keys);
    QHash<QString, QList<PVAnnotationStyleRef>> styles() const;

    // Last-used styles of the key, its own, then the generic ones, each once.
    QList<PVAnnotationStyleRef> stylesForKey(const QString &key) const;
    void addStyle(const PVAnnotationStyleRef &style, const QString &key);
    void removeStyle(const PVAnnotationStyleRef &style, const QString &key);
    PVAnnotationStyleRef lastUsedStyleForKey(const QString &key) const;
    QVariant lastUsedProperty(const QString &property, const QString &key) const;
    // An invalid value removes the property; an unchanged one schedules no save.
    void setLastUsedValue(const QVariant &value, const QString &property, const QString &key);

    void scheduleSaveStyles();
    void saveStyles();
    void loadStyles();
    bool hasPendingSave() const;

private:
    void annotationChanged(const QVariant &annotation, const QVariantMap &userInfo);

    mutable std::mutex m_lock;
    QSet<QString> m_styleKeys;
    QHash<QString, QList<PVAnnotationStyleRef>> m_styles;
    std::unique_ptr<OVClockTimer> m_saveTimer;
    int m_observerToken = 0;
};
