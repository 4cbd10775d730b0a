#pragma once

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Model/PVStream.h"

#include <QUrl>

class PVAction;

// A caret (text to insert): a bar and a stem drawn in the colour; written without appearance.
class PVCaretAnnotation : public PVAnnotation
{
public:
    PVCaretAnnotation() : PVAnnotation(PVAnnotationTypeCaret) {}
    static QStringList supportedTypes() { return {QStringLiteral("Caret")}; }
    static bool isWriteable() { return true; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    bool instanceIsWriteable() const override { return isWriteable(); }
    bool isResizable() const override { return false; }
    QString className() const override { return QStringLiteral("PVCaretAnnotation"); }
    void drawInContext(QPainter &painter) const override;
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVCaretAnnotation>(); }
};

// A form field's widget: drawn from its appearance, acting on a tap; never written.
class PVWidgetAnnotation : public PVAnnotation
{
public:
    PVWidgetAnnotation() : PVAnnotation(PVAnnotationTypeWidget) {}
    static QStringList supportedTypes() { return {QStringLiteral("Widget")}; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    bool isMovable() const override { return false; }
    bool isResizable() const override { return false; }
    QString className() const override { return QStringLiteral("PVWidgetAnnotation"); }
    const std::shared_ptr<PVAction> &action() const { return m_action; }
    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override;
    void drawInContext(QPainter &painter) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVWidgetAnnotation>(); }

private:
    std::shared_ptr<PVAction> m_action;
};

// A file attached to the page: its name, the icon it is drawn with and, once parsed, a file of
// its embedded bytes (in the app's temporary folder, named from letters and digits only, so a
// name such as "../../x.desktop" never leaves it). Never written.
class PVFileAnnotation : public PVAnnotation
{
public:
    PVFileAnnotation() : PVAnnotation(PVAnnotationTypeFile) {}
    static QStringList supportedTypes() { return {QStringLiteral("FileAttachment")}; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    QString className() const override { return QStringLiteral("PVFileAnnotation"); }
    const QUrl &URL() const { return m_url; }
    const QString &fileName() const { return m_fileName; }
    const QString &appearanceName() const { return m_appearanceName; }
    QString infoDescriptionText() const { return m_fileName.isEmpty() ? contents() : m_fileName; }

    QStringList propertyKeysInFormat(const QString &format) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override;
    // Writes the embedded file (once) and sets URL.
    void parse() override;
    void drawInContext(QPainter &painter) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVFileAnnotation>(); }

private:
    QUrl m_url;
    QString m_fileName;
    QString m_appearanceName;
    PVStream m_embedded;
};

// A sound on the page. Once parsed, its samples are in a CAF file in the app's temporary folder
// (URL), which the link views play; a sound whose format no player takes (bits other than 8, 16,
// 24 or 32, 1–8 channels, a rate of 1–384000) or whose file cannot be written has no URL.
class PVSoundAnnotation : public PVLinkAnnotation
{
public:
    PVSoundAnnotation() : PVLinkAnnotation(PVAnnotationTypeSound) {}
    static QStringList supportedTypes() { return {QStringLiteral("Sound")}; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    QString className() const override { return QStringLiteral("PVSoundAnnotation"); }
    const QString &iconName() const { return m_iconName; }
    void setIconName(const QString &name) { m_iconName = name; }

    QStringList propertyKeysInFormat(const QString &format) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override;
    void parse() override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVSoundAnnotation>(); }

private:
    QString m_iconName;
    PVStream m_sound;
};

// Rich media (an embedded or linked video): the address a player's parameters name, else the
// video among its assets, written to the app's temporary folder once parsed.
class PVRichMediaAnnotation : public PVLinkAnnotation
{
public:
    PVRichMediaAnnotation() : PVLinkAnnotation(PVAnnotationTypeRichMedia) {}
    static QStringList supportedTypes() { return {QStringLiteral("RichMedia")}; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    QString className() const override { return QStringLiteral("PVRichMediaAnnotation"); }
    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override;
    void parse() override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVRichMediaAnnotation>(); }

private:
    OVPDFObject m_dictionary;
};

// A screen annotation playing the media clip of its rendition action, written to the app's
// temporary folder once parsed.
class PVScreenAnnotation : public PVLinkAnnotation
{
public:
    PVScreenAnnotation() : PVLinkAnnotation(PVAnnotationTypeScreen) {}
    static QStringList supportedTypes() { return {QStringLiteral("Screen")}; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    QString className() const override { return QStringLiteral("PVScreenAnnotation"); }
    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override;
    void parse() override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVScreenAnnotation>(); }

private:
    OVPDFObject m_dictionary;
};
