#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The device's photo album: a folder of pictures (the setting "photoAlbumFolder", else the
// user's pictures folder) that screens pick an image from and save pictures to. Whether the app
// may read it is asked through an authorisation that tests and deployments can replace; the
// desktop grants it while the folder can be read. Main thread.
class OVPhotoLibrary
{
public:
    enum class AuthorizationStatus { NotDetermined, Restricted, Denied, Authorized, Limited };
    struct PickedImage
    {
        QImage image;
        QString originalFilename;
    };
    using AuthorizationProvider = std::function<void(std::function<void(AuthorizationStatus)> answer)>;
    // Shows the picker over the parent and returns the chosen file, or empty when cancelled.
    using PickPathProvider = std::function<QString(QWidget *parent, const QString &albumFolder)>;

    static QString albumFolderKey() { return QStringLiteral("photoAlbumFolder"); }
    static QString albumFolder();
    // The folder a picture picker opens in: the user's pictures folder where it exists, else the
    // home folder. A picker opened in a folder that is missing puts the folder's name into its
    // file name field, and its Open button then answers "File not found".
    static QString pickerStartFolder();

    // The answer comes on a later turn of the main loop. Null restores the desktop's.
    static void setAuthorizationProvider(AuthorizationProvider provider);
    static void requestAuthorization(std::function<void(AuthorizationStatus)> answer);

    // The picture chosen from the album (a file dialog on it by default); none when cancelled or
    // not a picture. Null restores the dialog.
    static void setPickPathProvider(PickPathProvider provider);
    static std::optional<PickedImage> pickImage(QWidget *parent);

    // Saves the picture into the album as a JPEG under the name (never replacing a picture
    // there); false and the reason when it could not.
    static bool saveToAlbum(const QImage &image, const QString &name, QString *error = nullptr);
};
