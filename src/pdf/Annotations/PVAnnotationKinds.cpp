#include "pdf/Annotations/PVAnnotationKinds.h"

#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/Annotations/PVLineAnnotation.h"

#include "pdf/Model/PVAction.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/PVGlobals.h"
#include "platform/pdf/OVPDFObject.h"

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
    std::mutex lock;
    QHash<QString, QString> classBySubtype;
};

PVAnnotationKindsSubtypeTable &pvAnnotationKindsSubtypes()
{
    static PVAnnotationKindsSubtypeTable table;
    return table;
}

} // namespace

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
    PVRegisterAnnotationClasses();
    if (subtype == QLatin1String("Link"))
        return QStringLiteral("PVLinkAnnotation");
    PVAnnotationKindsSubtypeTable &table = pvAnnotationKindsSubtypes();
    std::lock_guard guard(table.lock);
    return table.classBySubtype.value(subtype, QStringLiteral("PVAnnotation"));
}

void PVRegisterAnnotationClasses()
{
    static std::once_flag once;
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
    });
}

std::shared_ptr<PVAnnotation> PVAnnotationWithDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray,
                                                         OVPDFDocumentRef *document, const PVOverrideClassNames &overrides)
{
    const OVPDFObject subtypeObject = dictionary.dictionaryValue("Subtype");
    QString subtype;
    if (const auto name = subtypeObject.nameValue())
        subtype = QString::fromUtf8(*name);
    else if (const auto text = subtypeObject.textString())
        subtype = *text;
    if (subtype.isEmpty())
        return nullptr;
    const QString frameworkClass = PVAnnotationClassForSubtype(subtype);
    const QString name = PVClassForClassInDictionary(frameworkClass, overrides);
    std::shared_ptr<PVAnnotation> annotation;
    for (const QString &candidate : {name, frameworkClass}) {
        std::unique_ptr<PVModel> model = PVModel::modelOfClass(candidate);
        if (auto *made = dynamic_cast<PVAnnotation *>(model.get()); made && PVClassRegistry::isSubclassOf(candidate, frameworkClass)) {
            model.release();
            annotation.reset(made);
            break;
        }
        if (candidate != frameworkClass)
            PVLogError(QStringLiteral("Error! %1 cannot be made in place of %2. Using default %2 instead.").arg(candidate, frameworkClass));
    }
    if (!annotation)
        return nullptr;
    if (frameworkClass == QLatin1String("PVAnnotation"))
        PVLogVerbose(QStringLiteral("Annotation type %1 not supported.").arg(subtype));
    annotation->readDictionary(dictionary, annotsArray, document);
    return annotation;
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
    m_action = PVAction::actionWithPDFDictionary(dictionary, document, nullptr);
    updateFromAction();
}

void PVLinkAnnotation::updateFromAction()
{
    m_url = QUrl();
    m_pageIndex = -1;
    if (!m_action)
        return;
    if (m_action->type() == PVActionTypeURL)
        m_url = static_cast<const PVActionURL &>(*m_action).URL();
    else if (m_action->type() == PVActionTypeGoTo) {
        const qint64 page = static_cast<const PVActionGoTo &>(*m_action).pageIndex();
        m_pageIndex = page == PVAction::kNotFound ? -1 : page;
    }
}

bool PVLinkAnnotation::showAsLinkView() const
{
    if (m_action && m_action->type() == PVActionTypeURL && (m_action->isModal() || m_action->isPopover()))
        return true;
    // A type no view knows (9 and up) is shown by none.
    return !isMultimediaExtension() && m_linkType <= 8;
}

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
}

namespace {

QByteArray pvAnnotationKindsLiteral(const QByteArray &bytes)
{
    QByteArray escaped = bytes;
    escaped.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)").replace("\r", "\\r").replace("\n", "\\n");
    return "(" + escaped + ")";
}

} // namespace

QByteArray PVLinkAnnotation::actionDataWithOptions(const QVariantMap &options) const
{
    const QVariantList pages = options.value(QStringLiteral("kPVRepresentationPageObjectNumbers")).toList();
    // A local go-to names the page object; a page number alone only serves remote files.
    const auto goTo = [&pages](qint64 pageIndex) -> QByteArray {
        if (pageIndex >= 0 && pageIndex < pages.size())
            return "/S /GoTo /D [" + QByteArray::number(pages.at(pageIndex).toLongLong()) + " 0 R /Fit]";
        return "/S /GoTo /D [" + QByteArray::number(std::max<qint64>(pageIndex, 0)) + " /Fit]";
    };
    if (m_pageIndex >= 0)
        return goTo(m_pageIndex);
    const std::shared_ptr<PVAction> action = m_action;
    if (!action || action->type() == PVActionTypeURL) {
        if (m_url.isEmpty())
            return {};
        return "/S/URI/URI" + pvAnnotationKindsLiteral(m_url.toEncoded());
    }
    switch (action->type()) {
    case PVActionTypeGoTo: {
        const qint64 page = static_cast<const PVActionGoTo &>(*action).pageIndex();
        if (page != PVAction::kNotFound && page >= 0)
            return goTo(page);
        break;
    }
    case PVActionTypeRemoteGoTo: {
        const auto &remote = static_cast<const PVActionRemoteGoTo &>(*action);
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
    if (original.startsWith("<<") && original.endsWith(">>"))
        return original.mid(2, original.size() - 4).trimmed();
    return {};
}

QList<QByteArray> PVLinkAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += pdfRectString().toLatin1() + " /Border[0 0 0] ";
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

void PVHighlightAnnotation::readHighlightDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray)
{
    readAnnotationDictionary(dictionary, annotsArray);
    if (!rects().isEmpty()) {
        QRectF united = rects().first();
        for (const QRectF &rect : rects())
            united = united.united(rect);
        setValueForKey(united, QStringLiteral("boundingBox"));
    }
    if (!color().isValid())
        setValueForKey(QColor(Qt::yellow), QStringLiteral("color"));
}

void PVHighlightAnnotation::drawInContext(QPainter &painter) const
{
    if (isDeleted())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    QPainterPath path;
    if (rects().isEmpty())
        path.addRect(boundingBox());
    for (const QRectF &rect : rects())
        path.addRect(rect);
    painter.fillPath(path, colorWithAlpha().isValid() ? colorWithAlpha() : QColor(Qt::yellow));
    painter.restore();
}

QList<QByteArray> PVHighlightAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += (pdfRectString() + pdfColorWithAlphaString() + QStringLiteral("/QuadPoints ") + pdfQuadPointsString() + QStringLiteral(" "))
                .toLatin1();
    appendEscapedContents(data, options);
    data += ">>";
    return {data};
}

// ---- Shape --------------------------------------------------------------------------------------

int PVShapeAnnotation::shapeType() const
{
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
    if (border.count().value_or(0) > 0 && borderStyle() == PVAnnotationBorderStyleNone)
        setBorderStyle(PVAnnotationBorderStyleSolid);
}

void PVShapeAnnotation::drawInContext(QPainter &painter) const
{
    if (isDeleted())
        return;
    painter.save();
    prepareBorderStyleInContext(painter);
    const double width = lineWidth();
    const QRectF box = boundingBox().normalized();
    const QRectF stroke = box.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const QRectF fill = box.adjusted(width, width, -width, -width);
    const QColor fillColor = fillColorWithAlpha();
    const int shape = shapeType();
    if (shape == Unknown || shape == Square) {
        if (fillColor.isValid())
            painter.fillRect(fill, fillColor);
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
    if (generate == options.constEnd() || generate->toBool()) {
        const qint64 first = options.value(kPVRepresentationFirstObjectNumber).toLongLong();
        appearance = PVDocumentParser::createAppearanceStreamWithRect(boundingBox().normalized(), first,
                                                                      [this](QPainter &painter) { drawInContext(painter); });
        if (!appearance.isEmpty())
            streamOptions.insert(kPVRepresentationAPStreamNumber, first + 1);
    }
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += (pdfRectString() + pdfColorWithAlphaString() + pdfFillColorString() + pdfBorderString()).toLatin1();
    appendEscapedContents(data, streamOptions);
    data += ">>";
    return QList<QByteArray>{data} + appearance;
}
