#pragma once

#include "pdf/Annotations/PVStampAnnotation.h"

#include <QDateTime>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLineEdit;
class QScrollArea;

using PVStampAnnotationRef = std::shared_ptr<PVStampAnnotation>;

// One stamp drawn by itself into its cell, as on a page (y upward).
class PVStampCell : public QWidget
{
    Q_OBJECT
public:
    explicit PVStampCell(QWidget *parent = nullptr);
    const PVStampAnnotationRef &annotation() const { return m_annotation; }
    void setAnnotation(const PVStampAnnotationRef &annotation);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PVStampAnnotationRef m_annotation;
};

// The stamp picker: a grid of the ready-made stamps; a tap hands the stamp (the shared default
// object: whoever places it copies it) to the receiver of stampSelected. "Add" opens the editor
// of a custom text stamp with the date and time as its second line. Main thread only.
class PVStampViewController : public QWidget
{
    Q_OBJECT
public:
    explicit PVStampViewController(QWidget *parent = nullptr);

    // The 17 standard stamps, made once per process, each with its suggested size.
    static QList<PVStampAnnotationRef> defaultStampAnnotations();
    static const QString kSuggestedSizeKey;
    // The grid cell of a stamp: its suggested size fitted within 130 × 130, rounded; 130 × 45
    // without one.
    static QSize itemSizeForStamp(const PVStampAnnotation &stamp);
    // The size a stamp takes on a page: its suggested size, else 200 × 70.
    static QSizeF placedSizeForStamp(const PVStampAnnotation &stamp);

    const QList<PVStampAnnotationRef> &stamps() const { return m_stamps; }
    QList<PVStampCell *> cells() const { return m_cells; }
    QWidget *addButton() const { return m_addButton; }

Q_SIGNALS:
    void stampSelected(const PVStampAnnotationRef &stamp);
    void cancelled();
    void customStampRequested();

private:
    QList<PVStampAnnotationRef> m_stamps;
    QList<PVStampCell *> m_cells;
    QWidget *m_addButton = nullptr;
};

// The editor of a custom text stamp: its text, and the current date and time (each on a switch,
// both on) as its second line, in the short US styles; a live preview.
class PVTextStampViewController : public QWidget
{
    Q_OBJECT
public:
    explicit PVTextStampViewController(const PVStampAnnotationRef &stamp = nullptr, QWidget *parent = nullptr);
    const PVStampAnnotationRef &stampAnnotation() const { return m_stamp; }
    QLineEdit *subjectTextField() const { return m_subject; }
    QCheckBox *dateSwitch() const { return m_date; }
    QCheckBox *timeSwitch() const { return m_time; }
    PVStampCell *previewCell() const { return m_preview; }
    // The second line for the switches at the moment given.
    static QString subtextForDate(const QDateTime &now, bool date, bool time);
    void updateAnnotation();
    void addAnnotation() { Q_EMIT annotationCreated(m_stamp); }

Q_SIGNALS:
    void annotationCreated(const PVStampAnnotationRef &stamp);

private:
    PVStampAnnotationRef m_stamp;
    QLineEdit *m_subject = nullptr;
    QCheckBox *m_date = nullptr;
    QCheckBox *m_time = nullptr;
    PVStampCell *m_preview = nullptr;
};
