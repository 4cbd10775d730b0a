#pragma once

#include "chat/OVPeerStoreChatErrors.h"
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

class OVPeerStoreChatMessageBubbleViewModel;
class OVPeerStoreChatProgressView;
class QLabel;
class QToolButton;

// Shows one image file, fitted to the space with its proportions kept, on a dark ground.
class OVPeerStoreChatPreviewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVPeerStoreChatPreviewController(const QString &filePath, QWidget *parent = nullptr);

    const QString &url() const { return m_filePath; }
    // The preview always has exactly one item: the file.
    static int numberOfPreviewItems() { return 1; }
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_filePath;
    QImage m_image;
};

// The full-screen preview of a message's large image: the large progress ring while the image
// arrives, then the image. It owns its bubble view model, so closing it removes the temporary
// file. A close control ("xmark.circle") and Escape close it in every state, also while the
// fetch runs or after it failed. Main thread only.
class OVPeerStoreChatAttachmentPreview : public QWidget
{
    Q_OBJECT
public:
    // Takes the view model over; the error handler is the room's, kept but not used.
    OVPeerStoreChatAttachmentPreview(OVPeerStoreChatMessageBubbleViewModel *viewModel, OVPeerStoreChatErrorHandler *errorHandler,
                                     QWidget *parent = nullptr);
    ~OVPeerStoreChatAttachmentPreview() override;

    OVPeerStoreChatMessageBubbleViewModel *viewModel() const { return m_viewModel.get(); }
    OVPeerStoreChatProgressView *progressView() const { return m_progress; }
    OVPeerStoreChatPreviewController *previewController() const { return m_preview; }
    QToolButton *closeButton() const { return m_close; }

    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFile();
    void placeChildren();

    std::unique_ptr<OVPeerStoreChatMessageBubbleViewModel> m_viewModel;
    QPointer<OVPeerStoreChatErrorHandler> m_errorHandler;
    OVPeerStoreChatProgressView *m_progress;
    OVPeerStoreChatPreviewController *m_preview = nullptr;
    QToolButton *m_close;
    bool m_fetchStarted = false;
};
