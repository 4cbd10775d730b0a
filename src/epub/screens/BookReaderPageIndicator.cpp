/*
 * Turns a screen page number into the "minutes left" and "pages left" texts and keeps the pair
 * centred in the bar. reloadPage reads the public counters totalPages and totalMinutes, so they
 * have to be set before it runs; it ends in reloadView, which measures and moves the labels.
 * Colours take a separate path: reloadColors renews background, shadow and label colours from the
 * reader's night mode. The reader is held by a weak pointer, and without one the bar takes its day
 * look.
 */
#include "epub/screens/BookReaderPageIndicator.h"

#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace {

void setLabelColour(QLabel *label, const QColor &colour)
{
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

}

// A null configuration is replaced by a default one here, so the other methods use m_config
// without a check.
BookReaderPageIndicator::BookReaderPageIndicator(std::shared_ptr<BookReaderConfig> config, BookReader *bookReader, QWidget *parent)
    : QWidget(parent)
    , m_config(config ? std::move(config) : std::make_shared<BookReaderConfig>(QString()))
    , m_bookReader(bookReader)
{
    setObjectName(QStringLiteral("bookReaderPageIndicator"));
    setAutoFillBackground(true);
    m_shadow = new QGraphicsDropShadowEffect(this);
    m_shadow->setOffset(0, -6);
    m_shadow->setBlurRadius(4);
    // The shadow starts in the bar colour already, so the fade that reloadColors starts at the end
    // of this constructor runs between equal colours and shows nothing.
    m_shadow->setColor(barColor());
    setGraphicsEffect(m_shadow);
    QFont font(QStringLiteral("Lato"));
    font.setWeight(QFont::Light);
    font.setPointSizeF(10);
    m_pagesLabel = new QLabel(this);
    m_pagesLabel->setObjectName(QStringLiteral("pagesLabel"));
    m_minutesLabel = new QLabel(this);
    m_minutesLabel->setObjectName(QStringLiteral("minutesLabel"));
    for (QLabel *label : {m_pagesLabel, m_minutesLabel}) {
        label->setFont(font);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Window, barColor());
    setPalette(colours);
    reloadColors();
}

BookReaderPageIndicator::~BookReaderPageIndicator() = default;

QColor BookReaderPageIndicator::barColor() const
{
    const bool night = m_bookReader && m_bookReader->nightMode();
    return night && m_config->nightModeBackground.isValid() ? m_config->nightModeBackground : QColor(Qt::white);
}

QColor BookReaderPageIndicator::shadowColor() const
{
    return m_shadow->color();
}

void BookReaderPageIndicator::setShadowColor(const QColor &color)
{
    m_shadow->setColor(color);
}

void BookReaderPageIndicator::reloadView(bool updateShadow)
{
    m_minutesLabel->adjustSize();
    m_pagesLabel->adjustSize();
    // For a bar 400 wide with labels of 90 and 70, x is 200 - 80 = 120 and the pages label starts
    // at 210, right after the minutes.
    const int x = width() / 2 - (m_minutesLabel->width() + m_pagesLabel->width()) / 2;
    m_minutesLabel->move(x, 2);
    m_pagesLabel->move(m_minutesLabel->geometry().right() + 1, 2);
    if (updateShadow)
        reloadColors();
}

void BookReaderPageIndicator::reloadColors()
{
    const QColor bar = barColor();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, bar);
    setPalette(colours);
    // A fade still running ends first, in the colour it was going to.
    if (m_shadowFade)
        m_shadowFade->stop();
    // The animation finds its target by the property name, which must stay equal to the Q_PROPERTY
    // in the class.
    auto *fade = new QPropertyAnimation(this, "shadowColor", this);
    fade->setDuration(shadowFadeMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(shadowColor());
    fade->setEndValue(bar);
    // Whether or not it ran to its end, the shadow ends in the bar colour.
    connect(fade, &QAbstractAnimation::finished, this, [this, bar] { setShadowColor(bar); });
    // The fade deletes itself once stopped; the QPointer then turns null, which is what the check
    // above relies on.
    m_shadowFade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    const bool night = m_bookReader && m_bookReader->nightMode();
    setLabelColour(m_minutesLabel, night ? QColor(255, 255, 255, int(0.3 * 255)) : QColor(0, 0, 0, int(0.6 * 255)));
    setLabelColour(m_pagesLabel, night ? QColor(255, 255, 255, int(0.6 * 255)) : QColor(0, 0, 0, int(0.9 * 255)));
}

void BookReaderPageIndicator::reloadPage(int page)
{
    // The page counts from the chapter's start in reading order, whichever way the book runs.
    const int pagesLeft = qMax(0, totalPages - page);
    m_pagesLabel->setText(pagesLeft == 1 ? QStringLiteral(" ") + m_config->localizedReaderOnePageLeft
                                         : QStringLiteral(" %1 %2").arg(pagesLeft).arg(m_config->localizedReaderManyPagesLeft));
    // Multiplying before dividing keeps the fraction: 9 pages left of 10 in a 5 minute chapter
    // give 45 / 10 = 4. The qint64 keeps the product from overflowing, and a chapter without pages
    // avoids the division.
    const qint64 minutesLeft = totalPages == 0 ? 0 : qint64(pagesLeft) * totalMinutes / totalPages;
    QString minutes;
    if (minutesLeft > 1)
        minutes = QStringLiteral("%1 %2").arg(minutesLeft).arg(m_config->localizedReaderManyMinutes);
    else if (minutesLeft == 1)
        minutes = m_config->localizedReaderOneMinute;
    else
        minutes = m_config->localizedReaderLessThanOneMinute;
    m_minutesLabel->setText(minutes + QStringLiteral(" \u00B7"));
    // A page turn changes no colour, so the shadow fade is not started again.
    reloadView(false);
}

void BookReaderPageIndicator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    reloadView(false);
}
