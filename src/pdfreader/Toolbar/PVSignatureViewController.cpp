/*
 * Builds two signature widgets: a drawing pad whose strokes can be read as point lists, and a
 * column of picture buttons for the signatures handed in. Neither saves anything itself: results
 * leave through signals, and a receiver of didSave fetches the strokes with lines(). The pad
 * signals before it closes, while the selector closes before it asks for a new signature. Picking
 * a stored signature emits its ref and leaves the selector open.
 */
#include "pdfreader/Toolbar/PVSignatureViewController.h"

#include "pdf/PVGlobals.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

PVSignatureViewController::PVSignatureViewController(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(PVLocalize(QStringLiteral("Add Signature")));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    m_cancel = new QPushButton(PVLocalize(QStringLiteral("Cancel")), this);
    m_done = new QPushButton(PVLocalize(QStringLiteral("Done")), this);
    for (QPushButton *button : {m_cancel, m_done})
        button->setMinimumSize(44, 44);
    bar->addWidget(m_cancel);
    bar->addStretch();
    bar->addWidget(m_done);
    layout->addLayout(bar);
    m_drawView = new PVDrawView(this);
    m_drawView->setStrokeColor(Qt::black);
    layout->addWidget(m_drawView, 1);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        Q_EMIT didCancel();
        close();
    });
    connect(m_done, &QPushButton::clicked, this, [this] {
        Q_EMIT didSave();
        close();
    });
}

// Each action adds its points as one element, so strokes stay apart and keep the order of
// actionList(). With no actions the result is empty.
QList<QList<QPointF>> PVSignatureViewController::lines() const
{
    QList<QList<QPointF>> lines;
    for (const PVDrawActionRef &action : m_drawView->actionList())
        lines << action->points();
    return lines;
}

PVSignatureSelectorViewController::PVSignatureSelectorViewController(const QList<PVInkAnnotationRef> &signatures, QWidget *parent)
    : QWidget(parent), m_signatures(signatures)
{
    setWindowTitle(PVLocalize(QStringLiteral("Signatures")));
    auto *layout = new QVBoxLayout(this);
    m_add = new QPushButton(PVLocalize(QStringLiteral("Add")), this);
    m_add->setMinimumSize(44, 44);
    connect(m_add, &QPushButton::clicked, this, [this] {
        close();
        Q_EMIT willCreateNewSignature();
    });
    layout->addWidget(m_add, 0, Qt::AlignRight);
    for (const PVInkAnnotationRef &signature : std::as_const(m_signatures)) {
        auto *row = new QPushButton(this);
        row->setFixedSize(320, 80);
        // A signature stored as removed shows all the same.
        signature->setDeleted(false);
        const QImage picture = signature->imageWithSize(QSizeF(320, 80), {{kPVAnnotationDrawCentered, true},
                                                                          {kPVAnnotationMargin, QVariant::fromValue(QMarginsF(5, 5, 5, 5))}});
        // Ink on white paper, as it was signed, in either theme.
        QImage paper(picture.size(), QImage::Format_ARGB32_Premultiplied);
        // The ratio must match the picture's: a 640 × 160 pixel picture of ratio 2 would cover
        // just 320 × 80 of a paper left at ratio 1, a quarter of it.
        paper.setDevicePixelRatio(picture.devicePixelRatio());
        paper.fill(Qt::white);
        {
            // The inner scope ends the painter before the paper is turned into a pixmap.
            QPainter painter(&paper);
            painter.drawImage(QPointF(0, 0), picture);
        }
        row->setIcon(QPixmap::fromImage(paper));
        // 310 × 70 leaves 5 on each side of the 320 × 80 button.
        row->setIconSize(QSize(310, 70));
        connect(row, &QPushButton::clicked, this, [this, signature] { Q_EMIT signatureSelected(signature); });
        layout->addWidget(row);
        m_rows << row;
    }
    layout->addStretch();
}
