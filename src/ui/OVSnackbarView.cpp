#include "ui/OVSnackbarView.h"

#include "ui/OVTemplateImage.h"
#include "ui/OVUIUtilities.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

OVSnackbarView::OVSnackbarView(const QString &text, const QIcon &image, QWidget *parent)
    : QWidget(parent), m_iconLabel(new QLabel(this)), m_textLabel(new QLabel(text, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_textLabel->setWordWrap(true);
    m_textLabel->setStyleSheet(QStringLiteral("color: white;"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(10);
    layout->addWidget(m_iconLabel);
    layout->addWidget(m_textLabel, 1);
    if (image.isNull())
        m_iconLabel->hide();
    else
        m_iconLabel->setPixmap(OVTemplateImage::tinted(image.pixmap(QSize(22, 22)), Qt::white));
}

QString OVSnackbarView::text() const
{
    return m_textLabel->text();
}

void OVSnackbarView::showOn(QWidget *viewController)
{
    QWidget *host = viewController ? viewController : OVUIUtilities::rootViewController();
    if (!host)
        return;
    setParent(host);
    host->installEventFilter(this);
    placeInHost();
    show();
    raise();
}

bool OVSnackbarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        placeInHost();
    return QWidget::eventFilter(watched, event);
}

void OVSnackbarView::placeInHost()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    const int width = qMin(560, host->width() - 32);
    const int height = qMax(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    setGeometry((host->width() - width) / 2, host->height() - height - 24, width, height);
}

void OVSnackbarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(32, 36, 42, 235));
    painter.drawRoundedRect(rect(), 10, 10);
}
