/*
 * Shows a scrolling two-column grid of ready-made stamps and an editor for a text stamp, both
 * drawing through the same cell widget. The ready-made stamps are built on first demand under a
 * lock, and every picker shares the same objects. Each carries a suggested size in its user info,
 * from which the cell size and the size on a page are worked out. The editor writes changes
 * straight into its stamp and repaints the preview. Picks and new stamps leave through signals;
 * nothing here places them on a page.
 */
#include "pdfreader/Toolbar/PVStampViewController.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVGlobals.h"
#include "platform/icu/OVICUDateFormat.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <mutex>

// Stamps are both stored and looked up under this key, so defaultStampAnnotations() must not run
// before this file's statics are initialised.
const QString PVStampViewController::kSuggestedSizeKey = QStringLiteral("PVStampAnnotationSuggestedSizeKey");

namespace {

std::mutex &pvStampDefaultsLock()
{
    static std::mutex lock;
    return lock;
}

// Touch this only with pvStampDefaultsLock() held. The optional tells "not built yet" apart from a
// finished list.
std::optional<QList<PVStampAnnotationRef>> &pvStampDefaults()
{
    static std::optional<QList<PVStampAnnotationRef>> stamps;
    return stamps;
}

} // namespace

// ---- Cell ---------------------------------------------------------------------------------------

PVStampCell::PVStampCell(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

// The comparison is by pointer. A stamp changed in place counts as the same one and causes no
// repaint here, so whoever changes it must call update() on the cell, as updateAnnotation() does.
void PVStampCell::setAnnotation(const PVStampAnnotationRef &annotation)
{
    if (annotation == m_annotation)
        return;
    m_annotation = annotation;
    setAccessibleName(annotation ? annotation->subject() : QString());
    update();
}

void PVStampCell::paintEvent(QPaintEvent *)
{
    if (!m_annotation)
        return;
    // The grid's stamp is shared: a copy takes the cell's box.
    const std::shared_ptr<PVAnnotation> drawn = m_annotation->copyAnnotation();
    // The box starts at the origin and fills the cell, so the stamp is drawn at cell size whatever
    // box it has elsewhere.
    drawn->setBoundingBox(QRectF(QPointF(0, 0), QSizeF(size())));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Turns the y axis upward for the drawing: in a cell 45 high, y = 0 lands on the bottom edge
    // and y = 45 on the top. The translation must come first, or the flipped drawing would lie
    // above the widget.
    painter.translate(0, height());
    painter.scale(1, -1);
    drawn->drawInContext(painter);
}

// Qt sends the release to the cell where the press began, even when the pointer has left it. The
// rect test therefore lets a user drop a tap by dragging off the cell.
void PVStampCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// ---- Picker -------------------------------------------------------------------------------------

QList<PVStampAnnotationRef> PVStampViewController::defaultStampAnnotations()
{
    // The lock covers both the building and the copying out, so a second caller waits for the full
    // list. The returned list is the caller's own, but the stamps in it are the shared objects.
    std::lock_guard guard(pvStampDefaultsLock());
    if (!pvStampDefaults()) {
        QList<PVStampAnnotationRef> stamps;
        for (const char *subject : {"Approved", "Not Approved", "Draft", "Final", "Completed", "Confidential", "For Public Release",
                                    "Not For Public Release", "For Comment", "Void", "Preliminary Results", "Information only",
                                    "Accepted", "Rejected", "Initial Here", "Sign Here", "Witness"}) {
            auto stamp = std::make_shared<PVStampAnnotation>(QLatin1String(subject));
            const bool picture = qstrcmp(subject, "Accepted") == 0 || qstrcmp(subject, "Rejected") == 0;
            stamp->setUserInfo({{kSuggestedSizeKey, picture ? QSizeF(200, 200) : QSizeF(200, 70)}});
            stamps << stamp;
        }
        pvStampDefaults() = stamps;
    }
    return *pvStampDefaults();
}

// The scale is the tighter of the two fits, capped at 1 so that a small stamp is not enlarged. For
// 200 × 70 it is min(1, 130/200, 130/70) = 0.65, giving 130 × 45.5 before rounding; 200 × 200
// gives 130 × 130. The isEmpty() test also keeps a zero side out of the divisions.
QSize PVStampViewController::itemSizeForStamp(const PVStampAnnotation &stamp)
{
    const QVariant suggested = stamp.userInfo().value(kSuggestedSizeKey);
    if (!suggested.canConvert<QSizeF>() || suggested.toSizeF().isEmpty())
        return QSize(130, 45);
    const QSizeF size = suggested.toSizeF();
    const double scale = std::min({1.0, 130 / size.width(), 130 / size.height()});
    return PVSizeScaledRounded(size, scale).toSize();
}

// Accepts a suggested size on the same terms as itemSizeForStamp(), but returns it unscaled.
QSizeF PVStampViewController::placedSizeForStamp(const PVStampAnnotation &stamp)
{
    const QVariant suggested = stamp.userInfo().value(kSuggestedSizeKey);
    return suggested.canConvert<QSizeF>() && !suggested.toSizeF().isEmpty() ? suggested.toSizeF() : QSizeF(200, 70);
}

PVStampViewController::PVStampViewController(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(PVLocalize(QStringLiteral("Stamp")));
    resize(340, 410);
    m_stamps = defaultStampAnnotations();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    auto *add = new QPushButton(PVLocalize(QStringLiteral("Add")), this);
    add->setMinimumSize(44, 44);
    connect(add, &QPushButton::clicked, this, &PVStampViewController::customStampRequested);
    m_addButton = add;
    bar->addWidget(add);
    layout->addLayout(bar);
    // Seventeen stamps do not fit the card: they scroll under the bar.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PVStampGrid"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *grid = new QGridLayout(content);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(20);
    grid->setContentsMargins(10, 12, 10, 12);
    int row = 0, column = 0;
    for (const PVStampAnnotationRef &stamp : std::as_const(m_stamps)) {
        auto *cell = new PVStampCell(content);
        cell->setFixedSize(itemSizeForStamp(*stamp));
        cell->setAnnotation(stamp);
        // The lambda holds its own shared pointer to the stamp, so the tap does not depend on what
        // the cell shows by then.
        connect(cell, &PVStampCell::clicked, this, [this, stamp] { Q_EMIT stampSelected(stamp); });
        grid->addWidget(cell, row, column);
        m_cells << cell;
        if (++column == 2) {
            column = 0;
            ++row;
        }
    }
    // With 17 stamps the loop ends at row 8, column 1, so row 9 takes the spare height and the
    // cells stay together at the top. With an even count the row after the last cells is simply
    // empty as well.
    grid->setRowStretch(row + 1, 1);
    // The content goes in after its layout is installed and filled, since the scroll area sizes it
    // from that layout.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}

// ---- Text stamp editor --------------------------------------------------------------------------

QString PVTextStampViewController::subtextForDate(const QDateTime &now, bool date, bool time)
{
    if (!date && !time)
        return QStringLiteral("");
    // The locale is fixed, so the line reads the same whatever the system language, while the time
    // zone is the system's. Style None leaves its part out.
    const OVICUDateFormat format = OVICUDateFormat::withStyles(date ? OVICUDateFormat::Style::Short : OVICUDateFormat::Style::None,
                                                               time ? OVICUDateFormat::Style::Short : OVICUDateFormat::Style::None,
                                                               QStringLiteral("en_US"), OVICUDateFormat::systemTimeZoneId());
    return format.format(now);
}

// A stamp passed in is edited in place and stays shared with the caller; a null one is replaced by
// a new stamp.
PVTextStampViewController::PVTextStampViewController(const PVStampAnnotationRef &stamp, QWidget *parent)
    : QWidget(parent), m_stamp(stamp ? stamp : std::make_shared<PVStampAnnotation>())
{
    setWindowTitle(PVLocalize(QStringLiteral("Create Stamp")));
    resize(420, 410);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_subject = new QLineEdit(m_stamp->subject(), this);
    m_subject->setPlaceholderText(PVLocalize(QStringLiteral("Stamp Text")));
    m_subject->setAlignment(Qt::AlignRight);
    // textEdited reports typing but not setText(), so code that fills the field itself must call
    // updateAnnotation() afterwards.
    connect(m_subject, &QLineEdit::textEdited, this, &PVTextStampViewController::updateAnnotation);
    form->addRow(PVLocalize(QStringLiteral("Text")), m_subject);
    m_date = new QCheckBox(this);
    m_date->setChecked(true);
    m_time = new QCheckBox(this);
    m_time->setChecked(true);
    // Connected after both switches were set to on: their toggled signal would otherwise run
    // updateAnnotation() while m_preview is still null.
    for (QCheckBox *box : {m_date, m_time})
        connect(box, &QCheckBox::toggled, this, &PVTextStampViewController::updateAnnotation);
    form->addRow(PVLocalize(QStringLiteral("Date")), m_date);
    form->addRow(PVLocalize(QStringLiteral("Time")), m_time);
    layout->addLayout(form);
    layout->addWidget(new QLabel(PVLocalize(QStringLiteral("Preview")), this));
    m_preview = new PVStampCell(this);
    m_preview->setFixedSize(160, 130);
    m_preview->setAnnotation(m_stamp);
    layout->addWidget(m_preview, 0, Qt::AlignHCenter);
    auto *add = new QPushButton(PVLocalize(QStringLiteral("Add")), this);
    add->setMinimumSize(44, 44);
    connect(add, &QPushButton::clicked, this, &PVTextStampViewController::addAnnotation);
    layout->addWidget(add, 0, Qt::AlignRight);
}

// The clock is read at each change, so the second line bears the moment of the last edit, not that
// of the tap on "Add". The preview holds this same stamp object and needs just a repaint.
void PVTextStampViewController::updateAnnotation()
{
    m_stamp->setSubject(m_subject->text());
    m_stamp->setSubtext(subtextForDate(QDateTime::currentDateTime(), m_date->isChecked(), m_time->isChecked()));
    m_preview->update();
}
