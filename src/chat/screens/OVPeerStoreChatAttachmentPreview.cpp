/*
 * Shows a message's large image over its parent, first as a progress view and then as the loaded
 * picture. The first show event starts the fetch, and the view model answers through two signals:
 * progress goes to the progress view, and a file path makes showFile() build a controller that
 * reads and paints the file. The signals are connected in the constructor, before the fetch can
 * start, so no answer is missed. Both the close button and Escape end in dismiss().
 */
#include "OVPeerStoreChatAttachmentPreview.h"

#include "OVPeerStoreChatColors.h"
#include "OVPeerStoreChatProgressView.h"
#include "OVPeerStoreChatSymbols.h"
#include "chat/OVPeerStoreChatErrors.h"
#include "chat/OVPeerStoreChatMessageBubbleViewModel.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

OVPeerStoreChatPreviewController::OVPeerStoreChatPreviewController(const QString &filePath, QWidget *parent)
    : QWidget(parent)
    , m_filePath(filePath)
{
    setObjectName(QStringLiteral("chatPreviewController"));
    QImageReader reader(filePath);
    // Applies the orientation stored in the file while reading, so the size used for fitting is
    // that of the upright picture.
    reader.setAutoTransform(true);
    m_image = reader.read();
}

void OVPeerStoreChatPreviewController::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // A file that could not be read leaves a null image, and only the black ground is painted.
    if (m_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // An image of 4000 x 3000 in a widget of 800 x 800 is fitted to 800 x 600 and starts at y =
    // 100.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, m_image);
}

OVPeerStoreChatAttachmentPreview::OVPeerStoreChatAttachmentPreview(OVPeerStoreChatMessageBubbleViewModel *viewModel,
                                                                   OVPeerStoreChatErrorHandler *errorHandler, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_errorHandler(errorHandler)
    , m_progress(new OVPeerStoreChatProgressView(240, 28.8, this))
    , m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("chatAttachmentPreview"));
    // The unique_ptr owns the view model, which must not be null. A QObject parent left in place
    // would delete it a second time.
    viewModel->setParent(nullptr);
    setFocusPolicy(Qt::StrongFocus);
    m_close->setObjectName(QStringLiteral("chatPreviewCloseButton"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(48, 48);
    m_close->setIconSize(QSize(32, 32));
    m_close->setIcon(OVPeerStoreChatSymbols::icon(QStringLiteral("xmark.circle"), Qt::white));
    m_close->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,90); border: none; border-radius: 24px; }"));
    connect(m_close, &QToolButton::clicked, this, &OVPeerStoreChatAttachmentPreview::dismiss);
    connect(viewModel, &OVPeerStoreChatMessageBubbleViewModel::progressChanged, this,
            [this] { m_progress->setProgress(m_viewModel->fetchProgress()); });
    connect(viewModel, &OVPeerStoreChatMessageBubbleViewModel::filePathChanged, this, &OVPeerStoreChatAttachmentPreview::showFile);
}

OVPeerStoreChatAttachmentPreview::~OVPeerStoreChatAttachmentPreview() = default;

void OVPeerStoreChatAttachmentPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Key events go to the focused widget, so Escape works at once only if the preview takes the
    // focus.
    setFocus();
    placeChildren();
    // A widget can be shown more than once, but the fetch is started only the first time.
    if (!m_fetchStarted) {
        m_fetchStarted = true;
        m_viewModel->fetchImage(OVPeerStoreChatAttachmentKind::LargeImage);
    }
}

void OVPeerStoreChatAttachmentPreview::showFile()
{
    if (m_viewModel->filePath().isEmpty())
        return;
    // A second path replaces the picture. Deleting null is harmless on the first one.
    delete m_preview;
    m_preview = new OVPeerStoreChatPreviewController(m_viewModel->filePath(), this);
    m_progress->hide();
    m_preview->show();
    placeChildren();
}

void OVPeerStoreChatAttachmentPreview::placeChildren()
{
    m_progress->setGeometry(rect());
    if (m_preview)
        m_preview->setGeometry(rect());
    m_close->move(16, 16);
    // A controller made later is stacked above its older siblings and would cover the close
    // button.
    m_close->raise();
}

void OVPeerStoreChatAttachmentPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void OVPeerStoreChatAttachmentPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), OVPeerStoreChatColors::current(QStringLiteral("tableDocumentBackgroundColor"),
                                                            OVPeerStoreChatColors::Fallback::Background));
}

void OVPeerStoreChatAttachmentPreview::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OVPeerStoreChatAttachmentPreview::dismiss()
{
    // Only hides and reports; the view model stays alive until this widget is destroyed.
    hide();
    Q_EMIT dismissed();
}
