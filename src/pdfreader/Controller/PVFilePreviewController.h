#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;
class PVViewController;

// Shows a file attached to a page (a file annotation's URL): a PDF in a reader of its own, an
// image or plain text in the screen itself; anything else can be handed to the desktop's
// application for its kind once the crew member confirms, and any file can be saved elsewhere.
// Files that something would run (programs, scripts, desktop entries, installers) are only ever
// saved, never opened. The kind is taken from the content, not the name. Main thread only.
class PVFilePreviewController : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { None, PDF, Image, Text, Other, Executable };

    explicit PVFilePreviewController(QWidget *parent = nullptr);
    ~PVFilePreviewController() override;

    const QUrl &previewURL() const { return m_previewURL; }
    void setPreviewURL(const QUrl &url);
    // One item while a URL is set.
    int numberOfPreviewItems() const { return m_previewURL.isEmpty() ? 0 : 1; }
    Kind kind() const { return m_kind; }
    static Kind kindOfFile(const QString &path);

    // Text shown up to this many bytes; an image decoded up to this many pixels.
    static constexpr qint64 kMaxTextBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxImagePixels = 40'000'000;

    QWidget *contentView() const { return m_content; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *saveButton() const { return m_save; }
    // Tests: the answer of the confirmation and of the save dialog (empty path: cancelled).
    void setConfirmationHandler(std::function<bool(const QString &fileName)> handler) { m_confirm = std::move(handler); }
    void setSavePathHandler(std::function<QString(const QString &fileName)> handler) { m_savePath = std::move(handler); }
    // Asks, then hands the file to the desktop; false when refused or not confirmed.
    bool openWithDesktop();
    // Copies the file to a path the crew member picks; false when cancelled or failed.
    bool saveCopy();

private:
    void rebuild();

    QUrl m_previewURL;
    Kind m_kind = Kind::None;
    QWidget *m_content = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_save = nullptr;
    std::function<bool(const QString &)> m_confirm;
    std::function<QString(const QString &)> m_savePath;
};
