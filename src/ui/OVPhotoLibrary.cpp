/*
 * Resolves the album folder and builds reading permission, picking and saving on it. Permission
 * and picking first look for a replaceable provider held in a static, and fall back to a folder
 * check or a file dialog when none is set. The folder is resolved again on each call rather than
 * kept here. Failures come back as a status, an empty optional, or false with a reason, so callers
 * have no exception to expect from these paths by design of the return types.
 */
#include "ui/OVPhotoLibrary.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSafePath.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The static is built on first use and starts empty, which selects the desktop behaviour. It is
// returned by reference so that the setter can replace it in place.
OVPhotoLibrary::AuthorizationProvider &photoLibraryAuthorization()
{
    static OVPhotoLibrary::AuthorizationProvider provider;
    return provider;
}

OVPhotoLibrary::PickPathProvider &photoLibraryPickPath()
{
    static OVPhotoLibrary::PickPathProvider provider;
    return provider;
}

}

QString OVPhotoLibrary::albumFolder()
{
    const QString configured = OVPreferences::sharedInstance()->stringForKey(albumFolderKey());
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString OVPhotoLibrary::pickerStartFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

void OVPhotoLibrary::setAuthorizationProvider(AuthorizationProvider provider)
{
    photoLibraryAuthorization() = std::move(provider);
}

void OVPhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> answer)
{
    if (const AuthorizationProvider &provider = photoLibraryAuthorization()) {
        // A provider may answer at once or much later. Passing its answer through
        // OVDispatch::async keeps the caller's callback out of the provider's own call, and the
        // captures are copies because this function may have returned by then.
        provider([answer](AuthorizationStatus status) { OVDispatch::async([answer, status] { answer(status); }); });
        return;
    }
    const QFileInfo folder(albumFolder());
    // A missing folder, or a plain file in its place, gives Restricted. The other refusals can
    // come only from a provider.
    const AuthorizationStatus status = folder.isDir() && folder.isReadable() ? AuthorizationStatus::Authorized
                                                                             : AuthorizationStatus::Restricted;
    OVDispatch::async([answer, status] { answer(status); });
}

void OVPhotoLibrary::setPickPathProvider(PickPathProvider provider)
{
    photoLibraryPickPath() = std::move(provider);
}

std::optional<OVPhotoLibrary::PickedImage> OVPhotoLibrary::pickImage(QWidget *parent)
{
    const QString folder = albumFolder();
    QString path;
    if (const PickPathProvider &provider = photoLibraryPickPath()) {
        path = provider(parent, folder);
    } else {
        QStringList patterns;
        // The formats become one filter: png and jpg give "Images (*.png *.jpg)" when the word is
        // not translated.
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        path = QFileDialog::getOpenFileName(parent, OVLocalizedString("Select Image"), folder,
                                            OVLocalizedString("Images") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    if (path.isEmpty())
        return std::nullopt;
    QImageReader reader(path);
    // Must be set before read: it applies the orientation stored in the file, so a photo taken
    // sideways comes back upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return PickedImage{image, QFileInfo(path).fileName()};
}

bool OVPhotoLibrary::saveToAlbum(const QImage &image, const QString &name, QString *error)
{
    const QString folder = albumFolder();
    const QString target = OVSafePath::childPath(folder, name);
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // An empty target is refused before mkpath runs, so a name without a usable path creates no
    // folder.
    if (target.isEmpty() || !QDir().mkpath(folder))
        return fail(QStringLiteral("the album cannot be written"));
    // exists follows links and is false for one whose target is gone; the isSymLink test makes
    // such a name count as taken too.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return fail(QStringLiteral("a picture of that name is in the album"));
    // QSaveFile writes to a temporary file and puts it under the target name on commit, so a
    // failed write leaves no half-written picture in the album.
    QSaveFile out(target);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(100);
    if (!out.open(QIODevice::WriteOnly) || !writer.write(image) || !out.commit()) {
        out.cancelWriting();
        return fail(writer.errorString());
    }
    return true;
}
