#pragma once

#include "pdf/Annotations/PVSignatureStore.h"
#include "pdfreader/Drawing/PVDrawView.h"

#include <QVariantMap>
#include <QWidget>

class QPushButton;

// "Add Signature": a white pad filling the screen where the crew member signs with a finger, pen
// or mouse (black ink, width 3), with Cancel and Done. Done hands over lines: one point list per
// stroke in the pad's coordinates. Main thread only.
class PVSignatureViewController : public QWidget
{
    Q_OBJECT
public:
    explicit PVSignatureViewController(QWidget *parent = nullptr);
    PVDrawView *drawView() const { return m_drawView; }
    QList<QList<QPointF>> lines() const;
    const QVariantMap &userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariantMap &info) { m_userInfo = info; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *doneButton() const { return m_done; }

Q_SIGNALS:
    void didCancel();
    void didSave();

private:
    PVDrawView *m_drawView = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_done = nullptr;
    QVariantMap m_userInfo;
};

// The stored signatures, each a picture 320 × 80 in its row; a tap picks one, "Add" asks for a
// new one, and a row can be removed. Main thread only.
class PVSignatureSelectorViewController : public QWidget
{
    Q_OBJECT
public:
    explicit PVSignatureSelectorViewController(const QList<PVInkAnnotationRef> &signatures, QWidget *parent = nullptr);
    const QList<PVInkAnnotationRef> &signatures() const { return m_signatures; }
    QList<QPushButton *> rows() const { return m_rows; }
    QPushButton *addButton() const { return m_add; }
    QSize preferredContentSize() const { return QSize(320, 80 * int(m_signatures.size())); }

Q_SIGNALS:
    void signatureSelected(const PVInkAnnotationRef &signature);
    void willCreateNewSignature();

private:
    QList<PVInkAnnotationRef> m_signatures;
    QList<QPushButton *> m_rows;
    QPushButton *m_add = nullptr;
};
