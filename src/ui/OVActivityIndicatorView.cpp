#include "ui/OVActivityIndicatorView.h"

#include "ui/OVActivityIndicator.h"
#include "ui/OVThemeManager.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A plain panel that fills itself with a colour, rounded when asked; translucent colours let
// the screen beneath show through. A panel with a backdrop shows none of it: it lays its colour
// over the window's plain background dimmed as the layer under it dims, so it looks the same
// but a text of the screen under it never mixes with the panel's own.
class OVOverlayPanel : public QWidget
{
public:
    OVOverlayPanel(const QColor &color, qreal radius, const QColor &backdropDim = QColor())
        : m_color(color)
        , m_radius(radius)
        , m_backdropDim(backdropDim)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF area(rect());
        if (m_backdropDim.isValid()) {
            painter.setBrush(window()->palette().color(QPalette::Window));
            painter.drawRoundedRect(area, m_radius, m_radius);
            painter.setBrush(m_backdropDim);
            painter.drawRoundedRect(area, m_radius, m_radius);
        }
        painter.setBrush(m_color);
        painter.drawRoundedRect(area, m_radius, m_radius);
    }

private:
    QColor m_color;
    qreal m_radius;
    QColor m_backdropDim;
};

constexpr int loadingSide = 220;
constexpr int stackInset = 9;

} // namespace

OVActivityIndicatorView::OVActivityIndicatorView(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(timeoutMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &OVActivityIndicatorView::hideLoader);
    ensureViews();
}

QWidget *OVActivityIndicatorView::containerView() { ensureViews(); return m_containerView; }
QWidget *OVActivityIndicatorView::loadingView() { ensureViews(); return m_loadingView; }
OVActivityIndicator *OVActivityIndicatorView::activityIndicatorView() { ensureViews(); return m_activityIndicatorView; }
QLabel *OVActivityIndicatorView::loadingLabel() { ensureViews(); return m_loadingLabel; }
QPushButton *OVActivityIndicatorView::closeButton() { ensureViews(); return m_closeButton; }
QProgressBar *OVActivityIndicatorView::progressView() { ensureViews(); return m_progressView; }

void OVActivityIndicatorView::ensureViews()
{
    if (m_containerView && m_loadingView && m_loadingStackView && m_activityIndicatorView && m_loadingLabel
        && m_closeButton && m_progressView)
        return;
    for (QWidget *piece : std::initializer_list<QWidget *>{m_activityIndicatorView, m_progressView, m_loadingLabel,
                                                           m_closeButton, m_containerView})
        delete piece;
    const QColor dim = QColor::fromRgbF(0, 0, 0, 0.4);
    m_containerView = new OVOverlayPanel(dim, 0);
    m_containerView->setObjectName(QStringLiteral("containerView"));
    m_loadingView = new OVOverlayPanel(QColor::fromRgbF(0, 0, 0, 0.3), 10, dim);
    m_loadingView->setObjectName(QStringLiteral("loadingView"));
    m_loadingView->setParent(m_containerView);
    m_loadingView->setFixedSize(loadingSide, loadingSide);

    m_loadingStackView = new QVBoxLayout(m_loadingView);
    m_loadingStackView->setSpacing(10);
    m_loadingStackView->setContentsMargins(stackInset, stackInset, stackInset, stackInset);

    m_activityIndicatorView = new OVActivityIndicator(OVActivityIndicator::Style::Large);
    m_activityIndicatorView->setObjectName(QStringLiteral("activityIndicatorView"));
    m_activityIndicatorView->setColor(Qt::white);
    m_activityIndicatorView->setFixedSize(25, 25);

    m_progressView = new QProgressBar;
    m_progressView->setObjectName(QStringLiteral("progressView"));
    m_progressView->setRange(0, 1000);
    m_progressView->setValue(0);
    m_progressView->setTextVisible(false);
    m_progressView->setFixedSize(loadingSide - 2 * stackInset, 5);
    // Track light grey, progress blue.
    m_progressView->setStyleSheet(QStringLiteral("QProgressBar { background-color: rgb(170, 170, 170); border: 0px;"
                                                 " border-radius: 0px; }"
                                                 " QProgressBar::chunk { background-color: rgb(0, 0, 255);"
                                                 " margin: 0px; width: 1px; }"));
    m_progressView->hide();

    m_loadingLabel = new QLabel;
    m_loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    m_loadingLabel->setWordWrap(true);
    m_loadingLabel->setAlignment(Qt::AlignCenter);
    QFont labelFont = m_loadingLabel->font();
    // Sizes here are in the same logical pixels as the 220-pixel square.
    labelFont.setPixelSize(15);
    labelFont.setWeight(QFont::Medium);
    m_loadingLabel->setFont(labelFont);
    QPalette labelPalette = m_loadingLabel->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::white);
    m_loadingLabel->setPalette(labelPalette);

    m_closeButton = new QPushButton(tr("OK"));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFixedSize(120, 50);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeFullColoredButton(m_closeButton);
    m_closeButton->hide();
    connect(m_closeButton, &QPushButton::clicked, this, [this] { closeButtonTappedWithSender(m_closeButton); });

    m_containerView->hide();
    // Every piece lives in the (hidden) square from the start, so a caller that shows the
    // progress bar or the close button early never gets a window of its own.
    arrangeStack();
    setText(m_text);
    m_progressView->setValue(qBound(0, qRound(m_progress * 1000.f), 1000));
}

OVActivityIndicatorView::~OVActivityIndicatorView()
{
    if (m_host)
        m_host->removeEventFilter(this);
    // The container owns every piece.
    delete m_containerView.data();
}

bool OVActivityIndicatorView::isShown() const
{
    return m_containerView && m_containerView->parentWidget() && !m_containerView->isHidden();
}

void OVActivityIndicatorView::showLoaderWithText(const std::optional<QString> &text, QWidget *parentViewController)
{
    // A screen that is not on show has no window yet: the active window stands in.
    QWidget *host = parentViewController ? parentViewController->window() : nullptr;
    if (!host || !host->isVisible())
        host = QApplication::activeWindow();
    if (!host)
        return;
    showInHost(host, text);
}

void OVActivityIndicatorView::showActivityIndicatorWithText(const std::optional<QString> &text,
                                                            QWidget *parentViewController)
{
    if (!parentViewController)
        return;
    showInHost(parentViewController, text);
}

void OVActivityIndicatorView::arrangeStack()
{
    // The stack is centred by stretches around it; the label takes the full width so long texts
    // wrap inside the square.
    while (QLayoutItem *item = m_loadingStackView->takeAt(0))
        delete item; // the item only, never the widget it holds
    m_loadingStackView->addStretch(1);
    m_loadingStackView->addWidget(m_activityIndicatorView, 0, Qt::AlignHCenter);
    m_loadingStackView->addWidget(m_progressView, 0, Qt::AlignHCenter);
    m_loadingStackView->addWidget(m_loadingLabel);
    m_loadingStackView->addWidget(m_closeButton, 0, Qt::AlignHCenter);
    m_loadingStackView->addStretch(1);
}

void OVActivityIndicatorView::showInHost(QWidget *host, const std::optional<QString> &text)
{
    // A time-out armed before this showing stays armed: a caller may arm it first and then show.
    // One left from an earlier showing was stopped when that showing was hidden.
    ensureViews();
    if (m_host && m_host != host)
        m_host->removeEventFilter(this);
    m_host = host;
    host->installEventFilter(this);

    m_containerView->setParent(host);
    m_containerView->setGeometry(host->rect());
    placeSquare();
    arrangeStack();
    setText(text);
    m_loadingLabel->show();
    m_containerView->show();
    m_containerView->raise();
    m_loadingStackView->activate();
    m_activityIndicatorView->startAnimating();
}

void OVActivityIndicatorView::placeSquare()
{
    QWidget *host = m_host.data();
    if (!host || !m_loadingView)
        return;
    // A centred text of the screen (a tab's summary, say) wider than the square would show its
    // ends beside it: the square grows to cover every line of text it lies over.
    const QRect square((host->width() - loadingSide) / 2, (host->height() - loadingSide) / 2, loadingSide, loadingSide);
    const int centre = host->width() / 2;
    int half = loadingSide / 2;
    for (QLabel *label : host->findChildren<QLabel *>()) {
        if (label->text().isEmpty() || !label->isVisible() || m_containerView->isAncestorOf(label))
            continue;
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        QRect text = QFontMetrics(label->font()).boundingRect(label->contentsRect(), flags, label->text());
        text.translate(label->mapTo(host, QPoint(0, 0)));
        if (text.intersects(square))
            half = std::max({half, centre - text.left() + stackInset, text.right() + 1 - centre + stackInset});
    }
    const int width = std::min(2 * half, std::max(loadingSide, host->width() - 2 * stackInset));
    m_loadingView->setFixedSize(width, loadingSide);
    m_loadingView->move((host->width() - width) / 2, (host->height() - loadingSide) / 2);
}

void OVActivityIndicatorView::hideLoader()
{
    m_timer.stop();
    ensureViews();
    m_activityIndicatorView->stopAnimating();
    m_loadingStackView->removeWidget(m_activityIndicatorView);
    m_activityIndicatorView->hide();
    m_loadingStackView->removeWidget(m_loadingLabel);
    m_loadingLabel->hide();
    if (m_host)
        m_host->removeEventFilter(this);
    m_host = nullptr;
    m_containerView->hide();
    m_containerView->setParent(nullptr);
}

void OVActivityIndicatorView::activateTimer()
{
    m_timer.stop();
    m_timer.start(timeoutMilliseconds);
}

void OVActivityIndicatorView::closeButtonTappedWithSender(QObject *)
{
    if (m_onCloseHandler)
        m_onCloseHandler();
}

void OVActivityIndicatorView::setText(const std::optional<QString> &text)
{
    m_text = text;
    if (m_loadingLabel)
        m_loadingLabel->setText(text.value_or(QString()));
}

void OVActivityIndicatorView::setProgress(float progress)
{
    m_progress = progress;
    ensureViews();
    const int target = qBound(0, qRound(progress * 1000.f), 1000);
    auto *animation = new QPropertyAnimation(m_progressView, "value", m_progressView);
    animation->setDuration(250);
    animation->setEndValue(target);
    if (m_progressView->isVisible()) {
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        delete animation;
        m_progressView->setValue(target);
    }
}

bool OVActivityIndicatorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && m_containerView && event->type() == QEvent::Resize) {
        m_containerView->setGeometry(m_host->rect());
        placeSquare();
    }
    if (watched == m_host && m_containerView && event->type() == QEvent::ChildAdded)
        m_containerView->raise();
    return QObject::eventFilter(watched, event);
}

void OVActivityIndicatorView::showFinished(bool closable, const QString &textColor)
{
    activityIndicatorView()->stopAnimating();
    activityIndicatorView()->hide();
    closeButton()->setVisible(closable);
    loadingLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(textColor));
}

void OVActivityIndicatorView::setProgressViewVisible(bool visible)
{
    if (QProgressBar *bar = progressView())
        bar->setVisible(visible);
}
