#include "pdf/Annotations/PVAnnotationKinds.h"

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

// The kind as the overrides name it: the registered subclass, else the kind itself.
template <typename Kind>
std::shared_ptr<Kind> pvAnnotationKindsMake(const QString &frameworkClass, const PVOverrideClassNames &overrides)
{
    const QString name = PVClassForClassInDictionary(frameworkClass, overrides);
    if (name != frameworkClass) {
        std::unique_ptr<PVModel> model = PVModel::modelOfClass(name);
        if (auto *kind = dynamic_cast<Kind *>(model.get())) {
            model.release();
            return std::shared_ptr<Kind>(kind);
        }
        PVLogError(QStringLiteral("Error! %1 cannot be made in place of %2. Using default %2 instead.").arg(name, frameworkClass));
    }
    return std::make_shared<Kind>();
}

} // namespace

void PVRegisterAnnotationClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<PVAnnotationRef>();
        PVRegisterModelClass<PVAnnotationKindsPlainAnnotation>(QStringLiteral("PVAnnotation"));
        PVRegisterModelClass<PVLinkAnnotation>(QStringLiteral("PVLinkAnnotation"), QStringLiteral("PVAnnotation"));
        PVRegisterModelClass<PVHighlightAnnotation>(QStringLiteral("PVHighlightAnnotation"), QStringLiteral("PVAnnotation"));
        PVRegisterModelClass<PVShapeAnnotation>(QStringLiteral("PVShapeAnnotation"), QStringLiteral("PVAnnotation"));
    });
}

std::shared_ptr<PVAnnotation> PVAnnotationWithDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray,
                                                         OVPDFDocumentRef *document, const PVOverrideClassNames &overrides)
{
    const auto subtype = dictionary.dictionaryValue("Subtype").nameValue();
    if (!subtype)
        return nullptr;
    const QString name = QString::fromLatin1(*subtype);
    if (PVLinkAnnotation::supportedTypes().contains(name)) {
        auto link = pvAnnotationKindsMake<PVLinkAnnotation>(QStringLiteral("PVLinkAnnotation"), overrides);
        link->readLinkDictionary(dictionary, annotsArray, document);
        return link;
    }
    if (PVHighlightAnnotation::supportedTypes().contains(name)) {
        auto highlight = pvAnnotationKindsMake<PVHighlightAnnotation>(QStringLiteral("PVHighlightAnnotation"), overrides);
        highlight->readHighlightDictionary(dictionary, annotsArray);
        return highlight;
    }
    if (PVShapeAnnotation::supportedTypes().contains(name)) {
        auto shape = pvAnnotationKindsMake<PVShapeAnnotation>(QStringLiteral("PVShapeAnnotation"), overrides);
        shape->readShapeDictionary(dictionary, annotsArray);
        return shape;
    }
    PVLogVerbose(QStringLiteral("Annotation type %1 not supported.").arg(name));
    return PVAnnotation::createWithAnnotationDictionary(dictionary, annotsArray);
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
    return PVAnnotation::propertyKeysInFormat(format) << QStringLiteral("URL") << QStringLiteral("pageIndex");
}

QVariant PVLinkAnnotation::valueForKey(const QString &key) const
{
    if (key == QLatin1String("URL"))
        return m_url.isEmpty() ? PVModel::nullMarker() : QVariant(m_url.toString());
    if (key == QLatin1String("pageIndex"))
        return m_pageIndex;
    return PVAnnotation::valueForKey(key);
}

void PVLinkAnnotation::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("URL"))
        m_url = QUrl(value.toString());
    else if (key == QLatin1String("pageIndex"))
        m_pageIndex = value.toLongLong();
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

QList<QByteArray> PVLinkAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += pdfRectString().toLatin1() + " /Border[0 0 0] /A <</Type /Action ";
    if (m_pageIndex >= 0) {
        data += "/S /GoTo /D [" + QByteArray::number(m_pageIndex) + " /Fit]";
    } else if (!m_url.isEmpty()) {
        // The URL travels percent-encoded; parentheses are escaped so they cannot end the string.
        QByteArray encoded = m_url.toEncoded();
        encoded.replace("\\", "%5C").replace("(", "\\(").replace(")", "\\)");
        data += "/S/URI/URI(" + encoded + ")";
    }
    data += ">> ";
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
