#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class OVCameraFrameSource;
class QLabel;
class QPushButton;

// The Transfer Area tab's capture screen: the camera's picture filling the screen above the
// "Cancel" and "Take Photo" buttons. "Take Photo" works once the camera is ready; the photo
// goes to captured, a cancel or a failing camera to cancelled, either of them once, and the
// camera is stopped then. Follows the colour scheme while it lives. Main thread.
class OVTransferCaptureView : public QWidget
{
    Q_OBJECT
public:
    OVTransferCaptureView(std::unique_ptr<OVCameraFrameSource> camera, std::function<void(const QImage &photo)> captured,
                          std::function<void()> cancelled, QWidget *parent = nullptr);
    ~OVTransferCaptureView() override;

    QLabel *previewView() const { return m_preview; }
    QPushButton *takePhotoButton() const { return m_take; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFrame();
    void finish(const QImage &photo);
    void applyThemeColors();

    std::unique_ptr<OVCameraFrameSource> m_camera;
    std::function<void(const QImage &)> m_captured;
    std::function<void()> m_cancelled;
    QLabel *m_preview = nullptr;
    QPushButton *m_take = nullptr;
    QPushButton *m_cancel = nullptr;
    QImage m_frame;
    bool m_done = false;
};
