/*
 * Keeps lists of annotation styles by key and remembers the values last used for each annotation
 * type. A change notification leads to the last-used style of the annotation's type, which is
 * updated in place and starts a delayed save. The save archives every style into one property list
 * in the user defaults, and the constructor reads it back. On the way, a transformer turns colours
 * into text and back. The manager's lock guards the lists and each style's own lock guards its
 * contents, so a style handed out can be read while another thread changes it.
 */
#include "pdf/Model/PVStyleManager.h"

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVUserDefaults.h"

#include <QColor>
#include <QCoreApplication>
#include <QThread>

namespace {

// Marks a map as a stored colour. A style value that is itself a map must not use this key, or it
// would be read back as a colour.
const QString kPVStyleManagerColorKey = QStringLiteral("$color");
// Each change starts the timer again, so a run of quick changes ends in one save.
constexpr int kPVStyleManagerSaveDelay = 5000;

// Colours travel as {"$color": "#AARRGGBB"} (also inside the toolbar's list of colours).
QVariant pvStyleManagerToStored(const QVariant &value)
{
    // Opaque red is stored as "#ffff0000". The text has 8 bits per channel, so finer colour
    // precision is lost.
    if (value.typeId() == QMetaType::QColor)
        return QVariantMap{{kPVStyleManagerColorKey, value.value<QColor>().name(QColor::HexArgb)}};
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant &item : value.toList())
            out << pvStyleManagerToStored(item);
        return out;
    }
    return value;
}

QVariant pvStyleManagerFromStored(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap && value.toMap().contains(kPVStyleManagerColorKey)) {
        const QColor color(value.toMap().value(kPVStyleManagerColorKey).toString());
        // Text that is no colour gives an invalid value, which the dictionary reader takes as a
        // sign to drop the entry.
        return color.isValid() ? QVariant(color) : QVariant();
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant &item : value.toList())
            out << pvStyleManagerFromStored(item);
        return out;
    }
    return value;
}

} // namespace

// ---- Style --------------------------------------------------------------------------------------

std::shared_ptr<PVValueTransformer> PVAnnotationStyle::transformerForKey(const QString &key) const
{
    // The first block turns stored values into live ones, the second does the reverse for
    // archiving. Both must stay in step, or saved styles lose their colours. The transformer is
    // built once and shared by all styles.
    static const auto dictionary = PVValueTransformer::reversibleTransformerWithForwardBlock(
        [](const QVariant &value) -> QVariant {
            QVariantMap out;
            const QVariantMap stored = value.toMap();
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                if (const QVariant item = pvStyleManagerFromStored(it.value()); item.isValid())
                    out.insert(it.key(), item);
            return out;
        },
        [](const QVariant &value) -> QVariant {
            QVariantMap out;
            const QVariantMap style = value.toMap();
            for (auto it = style.cbegin(); it != style.cend(); ++it)
                out.insert(it.key(), pvStyleManagerToStored(it.value()));
            return out;
        });
    if (key == QLatin1String("styleDictionary"))
        return dictionary;
    return PVModel::transformerForKey(key);
}

QVariant PVAnnotationStyle::valueForKey(const QString &key) const
{
    if (key == QLatin1String("styleName"))
        return styleName();
    if (key == QLatin1String("styleDictionary"))
        return styleDictionary();
    // Only the two properties above can be read by name; style values such as a line width are
    // reached through the dictionary.
    return {};
}

void PVAnnotationStyle::setValueForKey(const QVariant &value, const QString &key)
{
    // Goes through the setters so that the lock is taken. A value of the wrong type converts to an
    // empty name or map and replaces what was there.
    if (key == QLatin1String("styleName"))
        setStyleName(value.toString());
    else if (key == QLatin1String("styleDictionary"))
        setStyleDictionary(value.toMap());
}

QString PVAnnotationStyle::styleName() const
{
    std::lock_guard guard(m_lock);
    return m_styleName;
}

void PVAnnotationStyle::setStyleName(const QString &name)
{
    std::lock_guard guard(m_lock);
    m_styleName = name;
}

QVariantMap PVAnnotationStyle::styleDictionary() const
{
    // The returned map is a copy, so the caller can walk it without the lock and does not see
    // later changes.
    std::lock_guard guard(m_lock);
    return m_styleDictionary;
}

void PVAnnotationStyle::setStyleDictionary(const QVariantMap &dictionary)
{
    std::lock_guard guard(m_lock);
    m_styleDictionary = dictionary;
}

void PVAnnotationStyle::setStyle(const QVariant &value, const QString &key)
{
    // An invalid value removes the key. The change is made under one lock, so two threads setting
    // different keys do not lose each other's value, as they could by reading and replacing the
    // whole dictionary.
    std::lock_guard guard(m_lock);
    if (value.isValid())
        m_styleDictionary.insert(key, value);
    else
        m_styleDictionary.remove(key);
}

void PVAnnotationStyle::applyStyleToAnnotation(PVAnnotation &annotation) const
{
    // Works on a copy, so the lock is not held while the annotation's setters run.
    const QVariantMap style = styleDictionary();
    for (auto it = style.cbegin(); it != style.cend(); ++it) {
        const QString &key = it.key();
        // These four are set on any annotation. Other keys are applied only where the annotation
        // already has a value for them, so a font in the style does not end up on a kind that has
        // none.
        if (key == QLatin1String("color"))
            annotation.setColor(it.value().value<QColor>());
        else if (key == QLatin1String("fillColor"))
            annotation.setFillColor(it.value().value<QColor>());
        else if (key == QLatin1String("lineWidth"))
            annotation.setLineWidth(it.value().toDouble());
        else if (key == QLatin1String("alpha"))
            annotation.setAlpha(it.value().toDouble());
        else if (annotation.valueForKey(key).isValid()) {
            // A property of the kind (font, size, alignment, icon): set, and the annotation changed.
            annotation.setValueForKey(it.value(), key);
            annotation.setDirty(true);
        }
    }
}

// ---- Manager ------------------------------------------------------------------------------------

PVStyleManager *PVStyleManager::sharedStyleManager()
{
    // Built on the first call, which the language makes safe for several threads at once. The
    // timer belongs to the thread of that first call, and nothing here deletes the manager.
    static PVStyleManager *manager = [] {
        auto *made = new PVStyleManager;
        return made;
    }();
    return manager;
}

PVStyleManager::PVStyleManager()
    : m_styleKeys({QStringLiteral("color"), QStringLiteral("lineWidth"), QStringLiteral("fillColor"), QStringLiteral("fontName"),
                   QStringLiteral("fontSize"), QStringLiteral("textAlignment"), QStringLiteral("iconName")}),
      m_saveTimer(std::make_unique<OVClockTimer>())
{
    // The class has to be registered before loadStyles(), which decodes archives by this name.
    static std::once_flag once;
    std::call_once(once, [] { PVRegisterModelClass<PVAnnotationStyle>(QStringLiteral("PVAnnotationStyle")); });
    QObject::connect(m_saveTimer.get(), &OVClockTimer::timeout, m_saveTimer.get(), [this] { saveStyles(); });
    // Loading replaces the whole table, so it comes before the observer is added; a change noted
    // earlier would be overwritten.
    loadStyles();
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        nullptr, kPVAnnotationChangedNotification, [this](const OVNotification &note) { annotationChanged(note.value, note.userInfo); });
}

PVStyleManager::~PVStyleManager()
{
    // The observer's callback holds a pointer to this manager and must not outlive it.
    OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

QSet<QString> PVStyleManager::styleKeys() const
{
    std::lock_guard guard(m_lock);
    return m_styleKeys;
}

void PVStyleManager::setStyleKeys(const QSet<QString> &keys)
{
    std::lock_guard guard(m_lock);
    // Affects later changes only: values already remembered stay. An empty set turns the recording
    // off.
    m_styleKeys = keys;
}

QHash<QString, QList<PVAnnotationStyleRef>> PVStyleManager::styles() const
{
    std::lock_guard guard(m_lock);
    // The table is a copy but the style objects are shared, so changing one of them changes the
    // manager's style without a save being scheduled.
    return m_styles;
}

QList<PVAnnotationStyleRef> PVStyleManager::stylesForKey(const QString &key) const
{
    // A plain key gives its last-used styles, then its own, then the generic ones. The generic key
    // gives just the generic list, and a key with the last-used prefix just its own list.
    const bool generic = key == kPVStyleManagerGenericStyles;
    const bool lastUsed = key.startsWith(kPVStyleManagerLastUsedStyles);
    QList<PVAnnotationStyleRef> found;
    const auto add = [&found](const QList<PVAnnotationStyleRef> &styles) {
        // Compares the pointers, so a style listed under two keys appears once, while two separate
        // styles with equal contents both stay.
        for (const auto &style : styles)
            if (!found.contains(style))
                found << style;
    };
    std::lock_guard guard(m_lock);
    if (!generic) {
        if (!lastUsed)
            add(m_styles.value(kPVStyleManagerLastUsedStyles + key));
        add(m_styles.value(key));
    }
    if (!lastUsed)
        add(m_styles.value(kPVStyleManagerGenericStyles));
    return found;
}

void PVStyleManager::addStyle(const PVAnnotationStyleRef &style, const QString &key)
{
    {
        std::lock_guard guard(m_lock);
        // A key without a list gets one here. Adding the same style twice is not prevented;
        // stylesForKey() shows it once.
        m_styles[key] << style;
    }
    scheduleSaveStyles();
}

void PVStyleManager::removeStyle(const PVAnnotationStyleRef &style, const QString &key)
{
    {
        std::lock_guard guard(m_lock);
        const auto list = m_styles.find(key);
        // An unknown key changes nothing and so schedules no save.
        if (list == m_styles.end())
            return;
        // Removes every occurrence of the style. The list stays under its key even when it becomes
        // empty.
        list->removeAll(style);
    }
    scheduleSaveStyles();
}

PVAnnotationStyleRef PVStyleManager::lastUsedStyleForKey(const QString &key) const
{
    // The prefix keeps the search to the one last-used list, so a generic style is never taken for
    // a last-used one. Gives null when nothing was recorded yet.
    return stylesForKey(kPVStyleManagerLastUsedStyles + key).value(0);
}

QVariant PVStyleManager::lastUsedProperty(const QString &property, const QString &key) const
{
    const auto style = lastUsedStyleForKey(key);
    return style ? style->styleDictionary().value(property) : QVariant();
}

void PVStyleManager::setLastUsedValue(const QVariant &value, const QString &property, const QString &key)
{
    PVAnnotationStyleRef style = lastUsedStyleForKey(key);
    // The first value for a key creates its style, which then collects all further properties of
    // that key.
    if (!style) {
        style = std::make_shared<PVAnnotationStyle>(kPVStyleManagerLastUsedStyles);
        addStyle(style, kPVStyleManagerLastUsedStyles + key);
    }
    const QVariant current = style->styleDictionary().value(property);
    // Setting line width 2 twice saves once. An invalid value always goes on, as it has to remove
    // the property.
    if (current.isValid() && value.isValid() && current == value)
        return;
    style->setStyle(value, property);
    scheduleSaveStyles();
}

void PVStyleManager::scheduleSaveStyles()
{
    // The timer lives on the manager's thread; a call from elsewhere restarts it there.
    OVClockTimer *timer = m_saveTimer.get();
    // The queued call is tied to the timer, so Qt drops it if the timer is destroyed first.
    if (QThread::currentThread() == timer->thread())
        timer->start(kPVStyleManagerSaveDelay);
    else
        QMetaObject::invokeMethod(timer, [timer] { timer->start(kPVStyleManagerSaveDelay); }, Qt::QueuedConnection);
}

bool PVStyleManager::hasPendingSave() const
{
    // A save requested from another thread counts only once its queued call has started the timer.
    return m_saveTimer->isActive();
}

void PVStyleManager::saveStyles()
{
    QVariantMap stored;
    OVError error;
    // Works on a copy of the table, so other threads are not blocked while the styles are
    // archived.
    for (auto [key, list] : styles().asKeyValueRange()) {
        QVariantList archives;
        for (const auto &style : list) {
            // One style that cannot be archived ends the whole save, and the defaults keep their
            // previous contents instead of an incomplete set.
            const QByteArray archive = style->archivedData(&error);
            if (archive.isEmpty()) {
                PVLogWarning(QStringLiteral("Styles could not be archivedObjectOfClass with error: %1").arg(error.title()));
                return;
            }
            archives << archive;
        }
        stored.insert(key, archives);
    }
    const QByteArray data = OVPropertyList::write(stored, OVPropertyList::Format::Binary, &error);
    if (data.isEmpty()) {
        PVLogWarning(QStringLiteral("Styles could not be archivedObjectOfClass with error: %1").arg(error.title()));
        return;
    }
    // Stored as one block of data: a map from each key to its list of archives, the shape
    // loadStyles() expects.
    OVUserDefaults::standardUserDefaults()->setObject(data, kPVStyleManagerStyles);
}

void PVStyleManager::loadStyles()
{
    QHash<QString, QList<PVAnnotationStyleRef>> loaded;
    // With nothing saved yet the data is empty, and the manager starts without styles and without
    // a warning.
    const QByteArray data = OVUserDefaults::standardUserDefaults()->objectForKey(kPVStyleManagerStyles).toByteArray();
    if (!data.isEmpty()) {
        OVError error;
        const std::optional<QVariant> root = OVPropertyList::read(data, &error);
        if (!root || root->typeId() != QMetaType::QVariantMap) {
            // Unreadable data is not fatal: its first 40 bytes are logged and the table starts
            // empty. The next successful save then replaces that data.
            PVLogWarning(QStringLiteral("Deserialized unexpected data: %1").arg(data.left(40).toHex()));
            PVLogWarning(QStringLiteral("Deserialized with error: %1").arg(error.title()));
        } else {
            const QVariantMap stored = root->toMap();
            for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
                // Entries that are no list are dropped; only registered styles decode.
                if (it.value().typeId() != QMetaType::QVariantList)
                    continue;
                QList<PVAnnotationStyleRef> list;
                for (const QVariant &item : it.value().toList()) {
                    std::unique_ptr<PVModel> model = PVModel::modelWithArchivedData(item.toByteArray(), QStringLiteral("PVAnnotationStyle"));
                    // Ownership leaves the unique pointer only after the cast succeeds, so the
                    // style has one owner at a time. An item that did not decode to a style is
                    // skipped and freed.
                    if (auto *style = dynamic_cast<PVAnnotationStyle *>(model.get())) {
                        model.release();
                        list << PVAnnotationStyleRef(style);
                    }
                }
                loaded.insert(it.key(), list);
            }
        }
    }
    // The lock is taken only for the swap, after all decoding is done.
    std::lock_guard guard(m_lock);
    m_styles = loaded;
}

void PVStyleManager::annotationChanged(const QVariant &value, const QVariantMap &userInfo)
{
    const PVAnnotationRef annotation = value.value<PVAnnotationRef>();
    const QSet<QString> keys = styleKeys();
    // The type string is the key for the remembered values, so an annotation without one has
    // nowhere to record them.
    if (!annotation || keys.isEmpty() || annotation->typeString().isEmpty())
        return;
    const QStringList changed = userInfo.value(kPVAnnotationChangedNotificationKeyPathKey).toStringList();
    for (const QString &property : changed) {
        if (!keys.contains(property))
            continue;
        // The value is read from the annotation as it is now; the notification supplies only the
        // names of what changed.
        QVariant current = annotation->valueForKey(property);
        // A null marker becomes an invalid value, which makes setLastUsedValue() forget the
        // property instead of remembering a null.
        if (PVModel::isNullMarker(current))
            current = QVariant();
        setLastUsedValue(current, property, annotation->typeString());
    }
}
