/*
 * Shows a short message box over a screen and keeps its place, text and colours right while it is
 * up. showOn makes the box a child of its host and watches the host's events; a host resize runs
 * placeInHost, and a changed box size brings a resizeEvent and with it layoutSubviews, which cuts
 * the text anew. m_viewModel keeps the full message throughout, while the title label holds what
 * fits. updateColors reads the theme at setup and again at each colour scheme notification.
 */
#include "ui/OVSnackbarView.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUITheme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

QColor snackbarThemeColor(const char *name, const QColor &fallback)
{
    const OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor color = theme ? theme->colorForName(QString::fromLatin1(name)) : QColor();
    // An invalid colour, whether from a missing theme or from the theme itself, gives way to the
    // fallback.
    return color.isValid() ? color : fallback;
}

// The text as a label of that width shows it in at most that many lines: cut at the end of the
// last one, with an ellipsis, when it needs more.
QString snackbarLimitedText(const QString &text, const QFont &font, int width, int lines)
{
    if (width <= 0 || text.isEmpty())
        return text;
    QString flat = text;
    // The layout breaks at a line separator, not at a newline. One character replaces one, so
    // positions stay the same.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList shown;
    bool cut = false;
    for (int line = 0;; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(width);
        // One line more than allowed is created just to learn whether the text overflows: with two
        // lines allowed, a valid third sets cut and is not added.
        if (line == lines) {
            cut = true;
            break;
        }
        shown.append(flat.mid(textLine.textStart(), textLine.textLength()));
    }
    layout.endLayout();
    if (!cut)
        return text;
    // The last allowed line is taken again from its start to the end of the whole text, so that
    // the elision has something to cut; simplified turns line breaks in it into spaces.
    const QString rest = flat.mid(layout.lineAt(lines - 1).textStart());
    shown.last() = QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
    for (QString &line : shown)
        line = line.trimmed();
    return shown.join(QLatin1Char('\n'));
}

}

OVSnackbarView::OVSnackbarView(const QString &text, const QIcon &image, QWidget *parent)
    : QWidget(parent), m_viewModel{text, image}, m_titleLabel(new QLabel(this)), m_imageView(new QLabel(this))
{
    setupViews();
}

OVSnackbarView::~OVSnackbarView()
{
    // The observer's lambda captures this, so it must not outlast the widget.
    OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
}

void OVSnackbarView::setupViews()
{
    setObjectName(QStringLiteral("snackbar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColors(); });
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    // Plain text keeps a message that contains tags from being read as markup.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setText(m_viewModel.text);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setVisible(!m_viewModel.image.isNull());
    // The whole box, text and icon included, stands at 0.9 opacity; the fade-out lowers it on.
    auto *alpha = new QGraphicsOpacityEffect(this);
    alpha->setOpacity(viewAlpha);
    setGraphicsEffect(alpha);
    updateColors();
}

void OVSnackbarView::updateColors()
{
    const QColor text = snackbarThemeColor("textColor", Qt::black);
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, text);
    m_titleLabel->setPalette(palette);
    if (!m_viewModel.image.isNull()) {
        const qreal ratio = devicePixelRatioF();
        QPixmap icon = m_viewModel.image.pixmap(QSize(iconSize, iconSize), ratio);
        m_imageView->setPixmap(OVTemplateImage::tinted(icon, text));
    }
    // The selected-item colour in both themes: the label colour the night theme would otherwise
    // take gives its text too little contrast to be read.
    m_backgroundColor = snackbarThemeColor("tableDocumentSelectedItemColor", QColor(0x1f, 0x24, 0x2a));
    update();
}

QWidget *OVSnackbarView::hostViewForViewController(QWidget *viewController)
{
    if (!viewController)
        return nullptr;
    // Declarative content is laid out by its host: the snackbar goes beside it, not into it.
    if (QString::fromLatin1(viewController->metaObject()->className()).contains(QLatin1String("HostingController"))) {
        if (QWidget *superview = viewController->parentWidget())
            return superview;
        // A hosting controller without a parent is its own window, so it then serves as the host
        // itself.
        return viewController->window();
    }
    return viewController;
}

void OVSnackbarView::showOn(QWidget *viewController)
{
    QWidget *controller = viewController ? viewController : OVUIUtilities::rootViewController();
    QWidget *host = hostViewForViewController(controller);
    if (!host)
        return;
    // The parent comes first because placeInHost reads it; show comes later because a change of
    // parent hides the widget.
    setParent(host);
    host->installEventFilter(this);
    placeInHost();
    show();
    raise();
}

int OVSnackbarView::naturalTextWidth() const
{
    const QFontMetrics metrics(m_titleLabel->font());
    int widest = 0;
    // Measures the full message, not the label's text, which may already be cut; of several lines
    // the widest decides.
    for (const QString &line : m_viewModel.text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const QMargins margins = m_titleLabel->contentsMargins();
    return widest + margins.left() + margins.right() + 2 * m_titleLabel->margin();
}

void OVSnackbarView::placeInHost()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    // The window's width bounds the box; a host that is a window of its own is its own bound.
    const int windowWidth = host->window() ? host->window()->width() : host->width();
    // In a window and host 400 px wide, a 200 px text gives a box of 260 starting at 70. A 500 px
    // text would need 560, so the box takes 370 and starts at 15. Below 30 px the width is 0, not
    // negative.
    const int natural = naturalTextWidth() + horizontalPadding;
    const int width = windowWidth <= natural ? qMax(0, windowWidth - windowMargin) : natural;
    setGeometry((host->width() - width) / 2, host->height() - bottomDistance - boxHeight, width, boxHeight);
}

void OVSnackbarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void OVSnackbarView::layoutSubviews()
{
    if (!m_viewModel.image.isNull()) {
        m_titleLabel->setGeometry(iconSize + textGap, 0, width() - iconSize - 5, height());
        m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_imageView->setGeometry(iconLeft, (height() - iconSize) / 2, iconSize, iconSize);
    } else {
        m_titleLabel->setGeometry(rect());
        m_titleLabel->setAlignment(Qt::AlignCenter);
    }
    // Cut from the full message each time, so text dropped in a narrow box returns when it widens.
    // The label's geometry must be set before this, since its contents width is the measure.
    m_titleLabel->setText(snackbarLimitedText(m_viewModel.text, m_titleLabel->font(), m_titleLabel->contentsRect().width(), maximumLines));
}

bool OVSnackbarView::eventFilter(QObject *watched, QEvent *event)
{
    // A former host keeps the filter after a move to another one, so only the present parent
    // counts.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        placeInHost();
    return QWidget::eventFilter(watched, event);
}

void OVSnackbarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_backgroundColor);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}
