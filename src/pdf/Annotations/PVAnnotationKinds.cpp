/*
 * Chooses, builds and reads PDF annotation objects by their subtype, then lets the link, highlight
 * and shape kinds draw themselves and write themselves back as PDF object text. Reading runs from
 * a dictionary's Subtype through a shared, mutex-guarded table to a class name, then through the
 * caller's overrides to a new object that fills itself from the dictionary. Writing goes the other
 * way: pdfDataRepresentationsWithOptions returns the annotation's own object first and its
 * appearance stream, if there is one, after it. The class registration must have run before a
 * lookup, so both the lookup and the factory start it themselves.
 */
#include "pdf/Annotations/PVAnnotationKinds.h"

#include "pdf/Annotations/PVFileAnnotation.h"
#include "pdf/Annotations/PVStampAnnotation.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/Annotations/PVLineAnnotation.h"

#include "pdf/Model/PVAction.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "platform/pdf/OVPDFObject.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <mutex>

namespace {

// The plain annotation as side files and copies make it by name.
class PVAnnotationKindsPlainAnnotation : public PVAnnotation
{
public:
    PVAnnotationKindsPlainAnnotation() : PVAnnotation(PVAnnotationTypeUndefined) {}
};

struct PVAnnotationKindsSubtypeTable
{
    // Guards classBySubtype; both the registration and the lookup hold it while they touch the
    // hash.
    std::mutex lock;
    QHash<QString, QString> classBySubtype;
};

PVAnnotationKindsSubtypeTable &pvAnnotationKindsSubtypes()
{
    // Built on first use, so a registration made during static initialisation elsewhere still
    // finds a constructed table.
    static PVAnnotationKindsSubtypeTable table;
    return table;
}

} // namespace

// May be called repeatedly and in either order for related classes. If B derives from A and both
// claim one subtype, A ends up holding it whether B or A registers first; between unrelated
// classes the first one stays.
void PVRegisterAnnotationSubtypes(const QString &className, const QStringList &supportedTypes)
{
    PVAnnotationKindsSubtypeTable &table = pvAnnotationKindsSubtypes();
    std::lock_guard guard(table.lock);
    for (const QString &subtype : supportedTypes) {
        const auto held = table.classBySubtype.constFind(subtype);
        // The least derived class keeps the subtype; its subclasses come in through the overrides.
        if (held != table.classBySubtype.constEnd() && !PVClassRegistry::isSubclassOf(*held, className))
            continue;
        table.classBySubtype.insert(subtype, className);
    }
}

QString PVAnnotationClassForSubtype(const QString &subtype)
{
    // Must come before the lock is taken: registering subtypes locks the same mutex, and
    // std::mutex cannot be locked twice by one thread.
    PVRegisterAnnotationClasses();
    // Links are answered ahead of the table, so a subtype registration cannot redirect them.
    if (subtype == QLatin1String("Link"))
        return QStringLiteral("PVLinkAnnotation");
    PVAnnotationKindsSubtypeTable &table = pvAnnotationKindsSubtypes();
    std::lock_guard guard(table.lock);
    // A subtype nobody claimed maps to the plain class, so such an annotation is still created and
    // not dropped.
    return table.classBySubtype.value(subtype, QStringLiteral("PVAnnotation"));
}

void PVRegisterAnnotationClasses()
{
    static std::once_flag once;
    // Concurrent first callers wait here until the whole list is registered. Code run inside the
    // lambda must not call this function or PVAnnotationClassForSubtype, because entering
    // call_once again on the same flag from within never completes.
    std::call_once(once, [] {
        qRegisterMetaType<PVAnnotationRef>();
        PVRegisterModelClass<PVAnnotationKindsPlainAnnotation>(QStringLiteral("PVAnnotation"));
        PVRegisterAnnotationClass<PVLinkAnnotation>(QStringLiteral("PVLinkAnnotation"));
        PVRegisterAnnotationClass<PVHighlightAnnotation>(QStringLiteral("PVHighlightAnnotation"));
        PVRegisterAnnotationClass<PVShapeAnnotation>(QStringLiteral("PVShapeAnnotation"));
        PVRegisterAnnotationClass<PVInkAnnotation>(QStringLiteral("PVInkAnnotation"));
        PVRegisterAnnotationClass<PVLineAnnotation>(QStringLiteral("PVLineAnnotation"));
        PVRegisterAnnotationClass<PVFreeTextAnnotation>(QStringLiteral("PVFreeTextAnnotation"));
        PVRegisterAnnotationClass<PVNoteAnnotation>(QStringLiteral("PVNoteAnnotation"));
        PVRegisterAnnotationClass<PVPolygonAnnotation>(QStringLiteral("PVPolygonAnnotation"));
        PVRegisterAnnotationClass<PVCaretAnnotation>(QStringLiteral("PVCaretAnnotation"));
        PVRegisterAnnotationClass<PVWidgetAnnotation>(QStringLiteral("PVWidgetAnnotation"));
        PVRegisterAnnotationClass<PVFileAnnotation>(QStringLiteral("PVFileAnnotation"));
        PVRegisterAnnotationClass<PVStampAnnotation>(QStringLiteral("PVStampAnnotation"));
        PVRegisterAnnotationClass<PVSoundAnnotation>(QStringLiteral("PVSoundAnnotation"), QStringLiteral("PVLinkAnnotation"));
        PVRegisterAnnotationClass<PVRichMediaAnnotation>(QStringLiteral("PVRichMediaAnnotation"), QStringLiteral("PVLinkAnnotation"));
        PVRegisterAnnotationClass<PVScreenAnnotation>(QStringLiteral("PVScreenAnnotation"), QStringLiteral("PVLinkAnnotation"));
    });
}

// Tries the override first and the framework class second. If an override turns PVLinkAnnotation
// into a class that cannot be made or does not derive from it, the error is logged and a plain
// PVLinkAnnotation is returned. The result is null only if the framework class fails as well.
std::shared_ptr<PVAnnotation> PVMakeAnnotationOfClass(const QString &frameworkClass, const PVOverrideClassNames &overrides)
{
    PVRegisterAnnotationClasses();
    const QString name = PVClassForClassInDictionary(frameworkClass, overrides);
    // Without an override both entries are the same name, so a failure is simply tried twice, and
    // the check before the log keeps it silent.
    for (const QString &candidate : {name, frameworkClass}) {
        std::unique_ptr<PVModel> model = PVModel::modelOfClass(candidate);
        // The second pass compares the class with itself, so isSubclassOf has to count a class as
        // its own subclass. The unique_ptr keeps ownership until both tests pass, which destroys a
        // rejected object at the end of the iteration.
        if (auto *made = dynamic_cast<PVAnnotation *>(model.get()); made && PVClassRegistry::isSubclassOf(candidate, frameworkClass)) {
            model.release();
            return std::shared_ptr<PVAnnotation>(made);
        }
        if (candidate != frameworkClass)
            PVLogError(QStringLiteral("Error! %1 cannot be made in place of %2. Using default %2 instead.").arg(candidate, frameworkClass));
    }
    return nullptr;
}

// Returns null for a missing or empty subtype, for a class that cannot be made, and for an
// annotation that calls itself invalid once read. Callers must therefore expect gaps when they
// walk a page's annotations.
std::shared_ptr<PVAnnotation> PVAnnotationWithDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray,
                                                         OVPDFDocumentRef *document, const PVOverrideClassNames &overrides)
{
    // Subtype is a name by the PDF standard, but a text string is accepted as a second choice.
    const OVPDFObject subtypeObject = dictionary.dictionaryValue("Subtype");
    QString subtype;
    if (const auto name = subtypeObject.nameValue())
        subtype = QString::fromUtf8(*name);
    else if (const auto text = subtypeObject.textString())
        subtype = *text;
    if (subtype.isEmpty())
        return nullptr;
    const QString frameworkClass = PVAnnotationClassForSubtype(subtype);
    const std::shared_ptr<PVAnnotation> annotation = PVMakeAnnotationOfClass(frameworkClass, overrides);
    if (!annotation)
        return nullptr;
    if (frameworkClass == QLatin1String("PVAnnotation"))
        PVLogVerbose(QStringLiteral("Annotation type %1 not supported.").arg(subtype));
    // Validity can only be judged after this call, since the object holds just its defaults until
    // then.
    annotation->readDictionary(dictionary, annotsArray, document);
    return annotation->isValidAfterReading() ? annotation : nullptr;
}

// ---- Link ---------------------------------------------------------------------------------------

std::shared_ptr<PVLinkAnnotation> PVLinkAnnotation::createWithURLString(const QString &urlString)
{
    auto link = std::make_shared<PVLinkAnnotation>();
    link->setURL(QUrl(urlString));
    return link;
}

std::shared_ptr<PVLinkAnnotation> PVLinkAnnotation::createWithPageIndex(qint64 pageIndex)
{
    auto link = std::make_shared<PVLinkAnnotation>();
    link->setPageIndex(pageIndex);
    return link;
}

// A link has one target: setting a URL drops the page, and setPageIndex drops the URL. A page
// index of -1 stands for no page.
void PVLinkAnnotation::setURL(const QUrl &url)
{
    m_url = url;
    m_pageIndex = -1;
    setDirty(true);
}

void PVLinkAnnotation::setPageIndex(qint64 pageIndex)
{
    m_pageIndex = pageIndex;
    m_url = QUrl();
    setDirty(true);
}

QStringList PVLinkAnnotation::propertyKeysInFormat(const QString &format) const
{
    // The base class's keys come first; the link adds its two targets for every format.
    QStringList keys = PVAnnotation::propertyKeysInFormat(format) << QStringLiteral("URL") << QStringLiteral("pageIndex");
    // Copies share the action (remote go-tos, named and other actions have no URL or page).
    if (format.isEmpty())
        keys << QStringLiteral("action");
    return keys;
}

QVariant PVLinkAnnotation::valueForKey(const QString &key) const
{
    if (key == QLatin1String("URL"))
        return m_url.isEmpty() ? PVModel::nullMarker() : QVariant(m_url.toString());
    if (key == QLatin1String("pageIndex"))
        return m_pageIndex;
    if (key == QLatin1String("action"))
        return m_action ? QVariant::fromValue(m_action) : PVModel::nullMarker();
    return PVAnnotation::valueForKey(key);
}

// Writes the fields directly and leaves the other target alone. Going through setPageIndex would
// wipe a URL applied earlier whenever the accompanying pageIndex is -1. It also does not mark the
// annotation dirty for these three keys.
void PVLinkAnnotation::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("URL"))
        m_url = QUrl(value.toString());
    else if (key == QLatin1String("pageIndex"))
        m_pageIndex = value.toLongLong();
    else if (key == QLatin1String("action"))
        m_action = value.value<std::shared_ptr<PVAction>>();
    else
        PVAnnotation::setValueForKey(value, key);
}

void PVLinkAnnotation::readLinkDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document)
{
    readAnnotationDictionary(dictionary, annotsArray);
    // The action is built from the whole annotation dictionary, not just one entry of it. The URL
    // and page are then derived from the action, so this order matters.
    m_action = PVAction::actionWithPDFDictionary(dictionary, document, nullptr);
    updateFromAction();
}

void PVLinkAnnotation::updateFromAction()
{
    // Both targets are cleared first, so an action that is neither a URL nor a local go-to, or no
    // action at all, leaves none behind from an earlier one.
    m_url = QUrl();
    m_pageIndex = -1;
    if (!m_action)
        return;
    if (m_action->type() == PVActionTypeURL)
        m_url = static_cast<const PVActionURL &>(*m_action).URL();
    else if (m_action->type() == PVActionTypeGoTo) {
        const qint64 page = static_cast<const PVActionGoTo &>(*m_action).pageIndex();
        // kNotFound is translated to -1, the value the rest of the class tests for.
        m_pageIndex = page == PVAction::kNotFound ? -1 : page;
    }
}

namespace {

// The link type a media type name stands for; 8 (custom) for a name not in the table.
int pvLinkTypeForName(const QString &name)
{
    // Names are matched in lower case, so "YouTube" gives 4. There is no name for 2, which is set
    // only for remote go-to actions in updateLinkTypeForCurrentAction.
    static const QHash<QString, int> types{{"page", 0}, {"weburl", 1}, {"video", 3}, {"youtube", 4}, {"audio", 5},
                                           {"image", 6}, {"browser", 7}, {"control", 7}, {"custom", 8}};
    return types.value(name.toLower(), 8);
}

// An option's truth: a string after optional white space and sign is true from a leading Y, T or
// a digit 1 to 9; other values by their own reading.
bool pvLinkOptionIsTrue(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value.toBool();
    // For example " +1" and "yes" are true, while "0", "on", a lone "-" and an empty string are
    // false.
    const QString text = value.toString().trimmed();
    qsizetype at = 0;
    if (at < text.size() && (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-')))
        ++at;
    if (at >= text.size())
        return false;
    const QChar first = text.at(at).toUpper();
    return first == QLatin1Char('Y') || first == QLatin1Char('T') || (first >= QLatin1Char('1') && first <= QLatin1Char('9'));
}

} // namespace

bool PVLinkAnnotation::showAsLinkView() const
{
    // A web link that opens modally or in a popover counts as a link view even when its type is
    // one of the multimedia ones.
    if (m_action && m_action->type() == PVActionTypeURL && (m_action->isModal() || m_action->isPopover()))
        return true;
    // A type no view knows (9 and up) is shown by none.
    return !isMultimediaExtension() && m_linkType <= 8;
}

// Works in two steps: the kind of action gives a first link type, then the action's options may
// replace it. Without an action nothing changes, and action kinds not listed in the switch keep
// the type held so far.
void PVLinkAnnotation::updateLinkTypeForCurrentAction()
{
    if (!m_action)
        return;
    switch (m_action->type()) {
    case PVActionTypeURL: {
        m_linkType = 1;
        const QString text = static_cast<const PVActionURL &>(*m_action).URL().toString(QUrl::FullyEncoded).toLower();
        if (!m_action->isPVPrefixed() && !text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://"))
            && !text.startsWith(QLatin1String("mailto:")))
            m_linkType = 8;
        break;
    }
    case PVActionTypeGoTo:
    case PVActionTypeNamed: m_linkType = 0; break;
    case PVActionTypeRemoteGoTo: m_linkType = 2; break;
    default: break;
    }
    // The action's options have the last word: a media type by name, autoplay, controls, loop.
    const QVariantMap options = m_action->options();
    const QString typeName = options.value(QStringLiteral("type")).toString();
    // An unknown type name gives 8 here, which also overrides a web or page type found above.
    if (!typeName.isEmpty())
        m_linkType = quint8(pvLinkTypeForName(typeName));
    // autostart is looked at last, so it wins if both keys are present. Like the two options
    // below, a flag whose key is absent keeps its present value.
    for (const char *key : {"autoplay", "autostart"})
        if (options.contains(QLatin1String(key)))
            m_autoplayEnabled = pvLinkOptionIsTrue(options.value(QLatin1String(key)));
    if (options.contains(QStringLiteral("controls")))
        m_controlsEnabled = pvLinkOptionIsTrue(options.value(QStringLiteral("controls")));
    if (options.contains(QStringLiteral("loop")))
        m_loopEnabled = pvLinkOptionIsTrue(options.value(QStringLiteral("loop")));
}

namespace {

QByteArray pvAnnotationKindsLiteral(const QByteArray &bytes)
{
    QByteArray escaped = bytes;
    // The backslash has to be doubled first, or the ones added for the brackets would be doubled
    // as well. "a(b)" becomes "(a\(b\))". Line ends are escaped because a PDF reader takes a bare
    // carriage return inside a literal string for a line feed.
    escaped.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)").replace("\r", "\\r").replace("\n", "\\n");
    return "(" + escaped + ")";
}

} // namespace

// Returns the inside of an action dictionary without its "<<" and ">>", which the caller adds. An
// empty result means there is no action to write. The page index comes first, then the URL, then
// the action's own kind, and last the text from the original file.
QByteArray PVLinkAnnotation::actionDataWithOptions(const QVariantMap &options) const
{
    const QVariantList pages = options.value(QStringLiteral("kPVRepresentationPageObjectNumbers")).toList();
    // A local go-to names the page object; a page number alone only serves remote files.
    const auto goTo = [&pages](qint64 pageIndex) -> QByteArray {
        // With page object numbers {12, 15}, index 1 gives "[15 0 R /Fit]". An index beyond the
        // list, such as 5, falls back to the number itself, "[5 /Fit]".
        if (pageIndex >= 0 && pageIndex < pages.size())
            return "/S /GoTo /D [" + QByteArray::number(pages.at(pageIndex).toLongLong()) + " 0 R /Fit]";
        return "/S /GoTo /D [" + QByteArray::number(std::max<qint64>(pageIndex, 0)) + " /Fit]";
    };
    if (m_pageIndex >= 0)
        return goTo(m_pageIndex);
    const std::shared_ptr<PVAction> action = m_action;
    // The URL is taken from m_url and not from the action, so a URL set after reading is what gets
    // written.
    if (!action || action->type() == PVActionTypeURL) {
        if (m_url.isEmpty())
            return {};
        return "/S/URI/URI" + pvAnnotationKindsLiteral(m_url.toEncoded());
    }
    // A case that finds nothing usable, such as a named action with an empty name, breaks out to
    // the original text below.
    switch (action->type()) {
    case PVActionTypeGoTo: {
        const qint64 page = static_cast<const PVActionGoTo &>(*action).pageIndex();
        if (page != PVAction::kNotFound && page >= 0)
            return goTo(page);
        break;
    }
    case PVActionTypeRemoteGoTo: {
        const auto &remote = static_cast<const PVActionRemoteGoTo &>(*action);
        // The page of a remote target is written as a number, since object numbers of another file
        // are not known here; a negative one is raised to 0.
        return "/S /GoToR /F " + pvAnnotationKindsLiteral(remote.relativePath().toUtf8()) + " /D ["
               + QByteArray::number(std::max<qint64>(remote.pageIndex(), 0)) + " /Fit]";
    }
    case PVActionTypeNamed: {
        const QString name = static_cast<const PVActionNamed &>(*action).namedAction();
        if (!name.isEmpty())
            return "/S /Named /N " + PVPDFName(name);
        break;
    }
    default: break;
    }
    // Any other action (script, rendition, launch, rich media, ...) goes back as the file had it.
    const QByteArray original = PVPDFValueTextForKey(options.value(QStringLiteral("kPVRepresentationOriginalDictionary")).toByteArray(), "A");
    // Only a bracketed dictionary is reused, with its brackets cut off because the caller adds new
    // ones: "<</S /Launch>>" gives "/S /Launch". Other text yields an empty result.
    if (original.startsWith("<<") && original.endsWith(">>"))
        return original.mid(2, original.size() - 4).trimmed();
    return {};
}

QList<QByteArray> PVLinkAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += pdfRectString().toLatin1() + " /Border[0 0 0] ";
    // The PDF standard does not allow Dest beside A, so the original destination is copied over
    // only when there is no action to write.
    const QByteArray action = actionDataWithOptions(options);
    if (!action.isEmpty())
        data += "/A <</Type /Action " + action + ">> ";
    else if (const QByteArray destination = PVPDFValueTextForKey(options.value(QStringLiteral("kPVRepresentationOriginalDictionary")).toByteArray(), "Dest");
             !destination.isEmpty())
        data += "/Dest " + destination + " ";
    appendEscapedContents(data, options);
    data += ">>";
    return {data};
}

// ---- Highlight ----------------------------------------------------------------------------------

PVHighlightAnnotation::PVHighlightAnnotation(int highlightType) : PVAnnotation(PVAnnotationTypeHighlight)
{
    setTypeWithDefaultColor(highlightType, true);
}

QString PVHighlightAnnotation::nameForHighlightType(int type)
{
    switch (type) {
    case Highlight: return QStringLiteral("Highlight");
    case Underline: return QStringLiteral("Underline");
    case StrikeOut: return QStringLiteral("StrikeOut");
    case Unknown: return QStringLiteral("Unknown");
    default: return {};
    }
}

// The match is exact and case-sensitive; names other than the three give Unknown.
int PVHighlightAnnotation::highlightTypeForName(const QString &name)
{
    for (const int type : {Highlight, Underline, StrikeOut})
        if (name == nameForHighlightType(type))
            return type;
    return Unknown;
}

QColor PVHighlightAnnotation::defaultColorForHighlightType(int type)
{
    switch (type) {
    case Highlight: return QColor::fromRgbF(0.99f, 0.93f, 0.55f);
    case Underline: return QColor(Qt::black);
    case StrikeOut: return QColor::fromRgbF(0.97f, 0.38f, 0.33f);
    default: return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    }
}

// A known type keeps the current colour unless the default is asked for. An unknown type always
// turns grey and leaves the type string as it was.
void PVHighlightAnnotation::setTypeWithDefaultColor(int type, bool defaultColor)
{
    m_highlightType = type;
    // The range test relies on Underline lying between Highlight and StrikeOut, and on Unknown
    // lying outside them. setHighlightType makes the same assumption.
    if (type >= Highlight && type <= StrikeOut) {
        if (defaultColor)
            setValueForKey(defaultColorForHighlightType(type), QStringLiteral("color"));
        setTypeString(nameForHighlightType(type));
    } else {
        setValueForKey(defaultColorForHighlightType(Unknown), QStringLiteral("color"));
    }
}

// Changes the type but not the colour, unlike setTypeWithDefaultColor. An unknown type clears the
// type string, so the word "Unknown" is not stored as a subtype.
void PVHighlightAnnotation::setHighlightType(int type)
{
    if (type == m_highlightType)
        return;
    m_highlightType = type;
    setTypeString(type >= Highlight && type <= StrikeOut ? nameForHighlightType(type) : QString());
    setDirty(true);
}

void PVHighlightAnnotation::setDirty(bool dirty)
{
    PVAnnotation::setDirty(dirty);
    // The cached text depends on the marked rectangles, so a change that marks the annotation
    // dirty forces it to be looked up again.
    if (dirty)
        m_highlightedStringCache.reset();
}

void PVHighlightAnnotation::didLoadModelInstance()
{
    // The numeric type is rebuilt from the type string after loading. The colour is left alone, so
    // a loaded one is not replaced by a default.
    m_highlightType = highlightTypeForName(typeString());
}

// Collects the page text under each marked rectangle and joins the pieces. Looking up page objects
// is costly compared with reading a string, so the result, even an empty one, is kept until
// setDirty(true).
QString PVHighlightAnnotation::highlightedString() const
{
    if (m_highlightedStringCache)
        return *m_highlightedStringCache;
    QString text;
    const auto provider = documentProvider();
    PVDocument *owner = provider ? provider->document() : nullptr;
    if (owner) {
        const QVariantMap options{{kPVObjectsFullWords, true}, {kPVObjectsText, true}, {kPVObjectsTestIntersection, true}};
        bool lineEnded = false;
        for (const QRectF &rect : rects()) {
            // The separator depends on the previous rectangle: a new line if its last word ended a
            // line, else a space. Nothing is added while the text is still empty.
            if (!text.isEmpty())
                text += lineEnded ? QStringLiteral("\n") : QStringLiteral(" ");
            // Only four fifths of the height is searched, measured from the rectangle's y: a
            // height of 10 is tested as 8. This keeps words that merely touch the strip at the
            // largest y from counting as hits.
            const PVPageObjects objects = owner->objectsAtPDFRect(QRectF(rect.x(), rect.y(), rect.width(), rect.height() * 0.8), absolutePage(), options);
            if (objects.text)
                text += *objects.text;
            lineEnded = objects.words && !objects.words->isEmpty() && objects.words->last() && objects.words->last()->lineBreaker;
        }
    }
    m_highlightedStringCache = text;
    return text;
}

// Prefers the user's comment, then the marked text, and uses the general description only if both
// are empty.
QString PVHighlightAnnotation::infoDescriptionText() const
{
    if (!contents().isEmpty())
        return contents();
    const QString marked = highlightedString();
    return marked.isEmpty() ? infoDescription() : marked;
}

void PVHighlightAnnotation::readHighlightDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray)
{
    readAnnotationDictionary(dictionary, annotsArray);
    // When marked rectangles exist, the bounding box becomes their union and replaces the one read
    // from the dictionary.
    if (!rects().isEmpty()) {
        QRectF united = rects().first();
        for (const QRectF &rect : rects())
            united = united.united(rect);
        setValueForKey(united, QStringLiteral("boundingBox"));
    }
    // Has to be read before the type is set, because that call may write a colour itself. A colour
    // already present is kept for the three known types.
    const bool hadColor = color().isValid();
    setTypeWithDefaultColor(highlightTypeForName(typeString()), !hadColor);
}

// Builds the outline shared by the screen drawing and the PDF appearance, in page coordinates. An
// unknown highlight type gives an empty path. On pages turned by 90 or 270 the rounded ends and
// bars swap axes to follow the text.
QPainterPath PVHighlightAnnotation::markPath() const
{
    const auto provider = documentProvider();
    PVDocument *owner = provider ? provider->document() : nullptr;
    const quint64 rotation = owner ? owner->rotationForPage(absolutePage()) : 0;
    const bool turned = rotation == 90 || rotation == 270;
    const double k = double(1.0f / 6.0f);
    QPainterPath path;
    // Without marked rectangles the whole bounding box is treated as one.
    QList<QRectF> marked = rects();
    if (marked.isEmpty())
        marked << boundingBox();
    for (const QRectF &raw : std::as_const(marked)) {
        const QRectF r = raw.normalized();
        const double w = r.width(), h = r.height();
        switch (m_highlightType) {
        case Highlight:
            if (!turned) {
                path.moveTo(r.left(), r.top());
                // The control point sits a sixth of the height outside the edge, and a quadratic
                // curve reaches half as far. A height of 12 puts it 2 units out, so the end bulges
                // by 1.
                path.quadTo(r.left() - h * k, r.center().y(), r.left(), r.bottom());
                path.lineTo(r.right(), r.bottom());
                path.quadTo(r.right() + h * k, r.center().y(), r.right(), r.top());
            } else {
                path.moveTo(r.left(), r.bottom());
                path.quadTo(r.center().x(), r.bottom() + w * k, r.right(), r.bottom());
                path.lineTo(r.right(), r.top());
                path.quadTo(r.center().x(), r.top() - w * k, r.left(), r.top());
            }
            path.closeSubpath();
            break;
        case Underline:
            if (rotation == 0)
                path.addRect(QRectF(r.left(), r.top(), w, h / 12));
            else if (rotation == 270)
                path.addRect(QRectF(r.left() + w / 12, r.top(), w / 12, h));
            else
                path.addRect(QRectF(r.right() - w / 12, r.top(), w / 12, h));
            break;
        case StrikeOut:
            // The bar takes a tenth of the rectangle and is centred: a height of 20 gives a bar 2
            // high, from 1 below the middle to 1 above it.
            if (turned)
                path.addRect(QRectF(r.center().x() - 0.05 * w, r.top(), 0.1 * w, h));
            else
                path.addRect(QRectF(r.left(), r.center().y() - 0.05 * h, w, 0.1 * h));
            break;
        default: break;
        }
    }
    return path;
}

void PVHighlightAnnotation::drawInContext(QPainter &painter) const
{
    if (isDeleted())
        return;
    PVAnnotation::drawInContext(painter);
    painter.save();
    // Multiply lets dark text show through the marker colour; underlines and strike-outs are
    // painted over the page as they are.
    painter.setCompositionMode(m_highlightType == Highlight ? QPainter::CompositionMode_Multiply : QPainter::CompositionMode_SourceOver);
    const QColor fill = colorWithAlpha().isValid() ? colorWithAlpha() : defaultColorForHighlightType(m_highlightType);
    const QPainterPath path = markPath();
    QList<QRectF> marked = rects();
    if (marked.isEmpty())
        marked << boundingBox();
    if (!contents().isEmpty() && m_highlightType == Highlight) {
        // A comment is attached: a darker outline.
        const QColor outline = QColor::fromRgbF(float(fill.redF() * double(0.8f)), float(fill.greenF() * double(0.8f)), float(fill.blueF() * double(0.8f)));
        painter.fillPath(path, fill);
        painter.strokePath(path, QPen(outline, 1));
    } else if (!contents().isEmpty()) {
        painter.fillPath(path, fill);
        // For a commented underline or strike-out the hint is a faint tint over the full
        // rectangles. Its alpha is fixed at 0.1, whatever the annotation's own alpha is.
        QPainterPath whole;
        for (const QRectF &rect : std::as_const(marked))
            whole.addRect(rect);
        QColor tint = fill;
        tint.setAlphaF(0.1f);
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillPath(whole, tint);
    } else {
        painter.fillPath(path, fill);
    }
    painter.restore();
}

// Returns a complete form XObject, dictionary and stream, without the object number around it. The
// multiply mode and the alpha live in the graphics state GS0, because plain content operators
// cannot set them.
QByteArray PVHighlightAnnotation::multipliedAppearanceBody() const
{
    const QRectF box = boundingBox().normalized();
    const QColor fill = (colorWithAlpha().isValid() ? colorWithAlpha() : defaultColorForHighlightType(m_highlightType)).toRgb();
    // The path relative to the box's corner (the stream's origin), written as PDF path operators;
    // Qt keeps quadratic curves as cubic ones.
    const QPainterPath path = markPath().translated(-box.topLeft());
    QByteArray operators;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isMoveTo()) {
            operators += QString::asprintf("%.3f %.3f m\n", element.x, element.y).toLatin1();
        } else if (element.isLineTo()) {
            operators += QString::asprintf("%.3f %.3f l\n", element.x, element.y).toLatin1();
        } else if (element.isCurveTo() && i + 2 < path.elementCount()) {
            // Qt stores a cubic curve as three elements: the first control point, then two data
            // elements with the second control point and the end point. All three go into one "c"
            // operator, and the index skips the two already used.
            const QPainterPath::Element second = path.elementAt(i + 1), end = path.elementAt(i + 2);
            operators += QString::asprintf("%.3f %.3f %.3f %.3f %.3f %.3f c\n", element.x, element.y, second.x, second.y, end.x, end.y).toLatin1();
            i += 2;
        }
    }
    // The operators are written a second time for the outline, since "f" uses up the current path.
    // In "s" the path is closed and stroked.
    QByteArray content = QString::asprintf("/GS0 gs %.3f %.3f %.3f rg\n", fill.redF(), fill.greenF(), fill.blueF()).toLatin1() + operators + "f\n";
    // A comment is attached: the darker outline the page shows.
    if (!contents().isEmpty())
        content += QString::asprintf("%.3f %.3f %.3f RG 1 w\n", fill.redF() * 0.8, fill.greenF() * 0.8, fill.blueF() * 0.8).toLatin1() + operators
                   + "s\n";
    // The box starts at 0,0 to match the shifted path. Length counts the content alone; the line
    // end before "endstream" is not part of the stream data.
    return "<</Type /XObject /Subtype /Form /FormType 1 /BBox " + PVStringFromRect(QRectF(QPointF(0, 0), box.size())).toLatin1()
           + QString::asprintf(" /Resources <</ExtGState <</GS0 <</Type /ExtGState /BM /Multiply /ca %.3f /CA %.3f>> >> >> /Length %lld >>\nstream\n",
                               fill.alphaF(), fill.alphaF(), qint64(content.size()))
                 .toLatin1()
           + content + "\nendstream";
}

QList<QByteArray> PVHighlightAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    QVariantMap streamOptions = options;
    QList<QByteArray> appearance;
    // The multiplied appearance is made only for a real highlight with a non-empty box, when no
    // stream number was given already and the number of the first object is known.
    if (m_highlightType == Highlight && !boundingBox().normalized().isEmpty() && !options.contains(kPVRepresentationAPStreamNumber)
        && options.contains(kPVRepresentationFirstObjectNumber)) {
        appearance << multipliedAppearanceBody();
        // The annotation takes the first object number and its stream the next: with 40 as the
        // first, the stream is 41. The returned list must keep that order, or the reference would
        // point at the wrong object.
        streamOptions.insert(kPVRepresentationAPStreamNumber, options.value(kPVRepresentationFirstObjectNumber).toLongLong() + 1);
    } else {
        appearance = normalAppearanceWithOptions(streamOptions);
    }
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += (pdfRectString() + pdfColorWithAlphaString() + QStringLiteral("/QuadPoints ") + pdfQuadPointsString() + QStringLiteral(" "))
                .toLatin1();
    // streamOptions is passed here, not options, so that the stream number added above is taken
    // along.
    appendEscapedContents(data, streamOptions);
    data += ">>";
    return QList<QByteArray>{data} + appearance;
}

// ---- Shape --------------------------------------------------------------------------------------

int PVShapeAnnotation::shapeType() const
{
    // The shape is not stored separately; it is read from the type string each time, so the two
    // cannot disagree.
    if (typeString() == QLatin1String("Square"))
        return Square;
    if (typeString() == QLatin1String("Circle"))
        return Circle;
    return Unknown;
}

void PVShapeAnnotation::setShapeType(int shapeType)
{
    setTypeString(shapeType == Circle ? QStringLiteral("Circle") : shapeType == Square ? QStringLiteral("Square") : QStringLiteral("Unknown"));
}

void PVShapeAnnotation::readShapeDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray)
{
    readAnnotationDictionary(dictionary, annotsArray);
    const OVPDFObject border = dictionary.dictionaryValue("BS");
    // A border style dictionary with at least one entry means a border is wanted, so a style still
    // at none becomes solid, the PDF default.
    if (border.count().value_or(0) > 0 && borderStyle() == PVAnnotationBorderStyleNone)
        setBorderStyle(PVAnnotationBorderStyleSolid);
}

// Serves the screen and also the appearance stream written by pdfDataRepresentationsWithOptions,
// so a change here alters saved files too.
void PVShapeAnnotation::drawInContext(QPainter &painter) const
{
    if (isDeleted())
        return;
    painter.save();
    prepareBorderStyleInContext(painter);
    const double width = lineWidth();
    const QRectF box = boundingBox().normalized();
    // The pen is centred on its path, so the path is moved in by half the width to keep the border
    // inside the box. A box of 100 by 50 with width 4 is stroked at 96 by 46 and filled at 92 by
    // 42, which keeps a translucent fill from lying under the border.
    const QRectF stroke = box.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const QRectF fill = box.adjusted(width, width, -width, -width);
    const QColor fillColor = fillColorWithAlpha();
    const int shape = shapeType();
    // An unknown shape is drawn as a rectangle.
    if (shape == Unknown || shape == Square) {
        if (fillColor.isValid())
            painter.fillRect(fill, fillColor);
        // The fill is already painted, so the brush is switched off to keep drawRect from filling
        // again.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(stroke);
    } else if (shape == Circle) {
        if (fillColor.isValid()) {
            QPainterPath ellipse;
            ellipse.addEllipse(fill);
            painter.fillPath(ellipse, fillColor);
        }
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(stroke);
    }
    painter.restore();
}

QList<QByteArray> PVShapeAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    QVariantMap streamOptions = options;
    QList<QByteArray> appearance;
    const auto generate = options.constFind(QStringLiteral("kPVGenerateAPForShape"));
    // An appearance is generated unless the option is present and false.
    if (generate == options.constEnd() || generate->toBool()) {
        const qint64 first = options.value(kPVRepresentationFirstObjectNumber).toLongLong();
        appearance = PVDocumentParser::createAppearanceStreamWithRect(boundingBox().normalized(), first,
                                                                      [this](QPainter &painter) { drawInContext(painter); });
        // The stream number is handed on only if a stream was really made; otherwise the
        // annotation would refer to an object that is not in the list.
        if (!appearance.isEmpty())
            streamOptions.insert(kPVRepresentationAPStreamNumber, first + 1);
    }
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += (pdfRectString() + pdfColorWithAlphaString() + pdfFillColorString() + pdfStrokeBorderString()).toLatin1();
    appendEscapedContents(data, streamOptions);
    data += ">>";
    return QList<QByteArray>{data} + appearance;
}
