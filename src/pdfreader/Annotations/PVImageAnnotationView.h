#pragma once

#include "pdfreader/Annotations/PVLinkAnnotationView.h"

#include <QImage>
#include <QList>
#include <QUrl>

class QLabel;
class QPushButton;
class QTimer;

// The image an image link names, over the link's rectangle: a still image, or an animated GIF
// (a path ending in ".gif") played in a loop; a GIF over the decoding cap shows its first frame
// still, a GIF missing at its path is looked for by name at the root of the app's resources. Only a file inside the document's own folder is read (links out of it and absolute
// paths elsewhere give an empty view and a warning). The link action's "contentMode" option
// chooses the fit: 1 (the default) scales to fit keeping the aspect, 2 fills keeping it, 0
// stretches. It lies above the ordinary links (z-index 10). Main thread only.
class PVImageAnnotationView : public PVLinkAnnotationBaseView
{
    Q_OBJECT
public:
    explicit PVImageAnnotationView(QWidget *parent = nullptr);
    ~PVImageAnnotationView() override;

    void setAnnotation(const PVAnnotationRef &annotation) override;
    const QUrl &URL() const { return m_url; }
    void setURL(const QUrl &url);
    // Made on first use (the page shows).
    QWidget *imageView();
    bool hasImageView() const { return m_imageView != nullptr; }
    void updateImage();
    void didShowPage(quint64 page) override;
    void willHidePage(quint64 page) override;

    int contentMode() const { return m_contentMode; }
    // What is shown: the frames (one for a still image, none when nothing could be read).
    const QList<QImage> &frames() const { return m_frames; }
    bool isAnimating() const;
    // The file a URL stands for when it lies in the document's folder; empty otherwise.
    static QString confinedLocalPath(const QUrl &url, const QString &documentFolder);
    // For a file URL whose file is missing: the file of the same name at the root of the app's
    // shipped resources, when there is one (both steps logged as warnings, the page 0-based in the
    // annotation's numbering); empty otherwise.
    static QString bundleFileForMissingFile(const QUrl &url, quint64 page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFrame(int index);

    QUrl m_url;
    QWidget *m_imageView = nullptr;
    QList<QImage> m_frames;
    int m_frame = 0;
    int m_contentMode = 1;
    double m_duration = 0;
    QTimer *m_animation = nullptr;
};

// A view covered by a button tinted in the link's colour, darker while pressed. Chosen only by
// an annotation provider that names it.
class PVHighlightAnnotationView : public PVLinkAnnotationBaseView
{
    Q_OBJECT
public:
    explicit PVHighlightAnnotationView(QWidget *parent = nullptr);
    void setAnnotation(const PVAnnotationRef &annotation) override;
    QPushButton *button() const { return m_button; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *m_button = nullptr;
};
