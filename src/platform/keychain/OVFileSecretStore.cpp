/*
 * Keeps each secret in its own JSON file, sealed with one key that lies in the same folder. Public
 * methods that touch the files take the mutex and then call key() and itemPath(), which do not
 * lock; the mutex is not recursive, so these helpers must not call back into the public methods.
 * Between processes there is no lock: exclusive creation protects the key, and a rename swaps in
 * finished items. Only setSecret() creates the folder and the key, while the other methods work
 * with what is there.
 */
#include "platform/keychain/OVFileSecretStore.h"

#include "platform/crypto/OVCrypto.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 32 bytes are the 256 bits that AES-256 needs. key() refuses a key file of any other length.
constexpr int kKeySize = 32;
const QString kKeyFileName = QStringLiteral("key");
const QString kItemSuffix = QStringLiteral(".item");

OVError secretStoreError(int code, const QString &text)
{
    return OVError(OVError::appDomain(), code, QStringLiteral("Secret store error"), text);
}

// The NUL between the names keeps pairs apart that would otherwise run together: "ab" with "c" and
// "a" with "bc". Changing this layout would make every stored secret impossible to open.
QByteArray associatedData(const QString &service, const QString &account)
{
    return QByteArrayLiteral("orvanta-secret\0") + service.toUtf8() + '\0' + account.toUtf8();
}

// Writes a file that is never readable by others, not even for a moment, and replaces the old
// one only when the new one is complete.
bool writePrivateFile(const QString &path, const QByteArray &data, bool exclusive, OVError *error)
{
    // The key is written straight to its final name, as it must not replace anything. An item goes
    // to a temporary name in the same folder first, since a rename is atomic only within one file
    // system.
    const QString temporary = exclusive ? path : path + QStringLiteral(".tmp-") + QString::number(::getpid());
    const QByteArray name = QFile::encodeName(temporary);
    // O_EXCL makes the call fail if the name exists, and the mode 0600 applies from the moment of
    // creation, so no later chmod is needed.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A process that died midway may have left a temporary file under the same process number.
        // It is removed and the write starts again; an existing key file is never treated this
        // way.
        if (!exclusive && errno == EEXIST) {
            ::unlink(name.constData());
            return writePrivateFile(path, data, exclusive, error);
        }
        return OVError::fail(error, secretStoreError(1, QStringLiteral("\"%1\" could not be created: %2")
                                                      .arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(errno)))));
    }
    qsizetype done = 0;
    while (done < data.size()) {
        // write() may accept only part of the data, so the loop goes on from what was taken. An
        // interrupted call is repeated, and any other failure ends the loop with done short of the
        // size.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // The data has to reach the disk before the rename, or a crash could leave the final name
    // pointing at an incomplete file.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // For the key this also clears the final name, so a later call can create it afresh instead of
    // finding a damaged one.
    if (done != data.size() || !synced) {
        ::unlink(name.constData());
        return OVError::fail(error, secretStoreError(1, QStringLiteral("\"%1\" could not be written.").arg(QFileInfo(path).fileName())));
    }
    // The rename swaps the file in one step, so a reader sees either the old item or the new one.
    if (!exclusive && ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(name.constData());
        return OVError::fail(error, secretStoreError(1, QStringLiteral("\"%1\" could not be replaced.").arg(QFileInfo(path).fileName())));
    }
    return true;
}

// Gives nothing if the file is missing or cannot be opened, and reads at most 1 MiB.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(1024 * 1024);
}

} // namespace

OVFileSecretStore::OVFileSecretStore(const QString &folder)
    : m_folder(folder)
{
}

// With create false, a missing key gives nothing and sets no error; with create true, the folder
// and key are made if needed. A key of the wrong size is an error in both cases and is not
// replaced, because the existing items depend on it.
std::optional<QByteArray> OVFileSecretStore::key(bool create, OVError *error) const
{
    const QString path = QDir(m_folder).filePath(kKeyFileName);
    if (create) {
        // The folder is the user's alone, whoever made it first.
        if (!QDir().mkpath(m_folder) || ::chmod(QFile::encodeName(m_folder).constData(), 0700) != 0) {
            OVError::fail(error, secretStoreError(2, QStringLiteral("The secret store folder could not be created.")));
            return std::nullopt;
        }
    }
    // Two processes may both find no key and try to create one. The loser's exclusive creation
    // fails, but as the file now exists it carries on with the winner's key.
    if (!QFileInfo::exists(path)) {
        if (!create)
            return std::nullopt;
        // Exclusive creation: a key that exists is never overwritten, or every item would be lost.
        if (!writePrivateFile(path, OVCrypto::randomBytes(kKeySize), true, error) && !QFileInfo::exists(path))
            return std::nullopt;
    }
    // Read back from the file even when just created, so that all processes end up with the key
    // that is on disk.
    const auto key = readFile(path);
    if (!key || key->size() != kKeySize) {
        OVError::fail(error, secretStoreError(3, QStringLiteral("The secret store key is damaged.")));
        return std::nullopt;
    }
    return key;
}

QString OVFileSecretStore::itemPath(const QString &service, const QString &account) const
{
    // The digest gives a fixed name of 64 hex digits plus the suffix, whatever characters or
    // length the account has. It cannot be turned back into the names, which is why the item also
    // stores them sealed for accounts().
    const QByteArray digest = QCryptographicHash::hash(service.toUtf8() + '\0' + account.toUtf8(), QCryptographicHash::Sha256);
    return QDir(m_folder).filePath(QString::fromLatin1(digest.toHex()) + kItemSuffix);
}

bool OVFileSecretStore::setSecret(const QString &service, const QString &account, const QByteArray &secret, OVError *error)
{
    QMutexLocker lock(&m_mutex);
    const auto key = this->key(true, error);
    if (!key)
        return false;
    QJsonObject names{{QStringLiteral("service"), service}, {QStringLiteral("account"), account}};
    const QString path = itemPath(service, account);
    // Start-up sets the same login items on every launch: an item that already holds this secret
    // under these names stays as it is, with no new file and no wait for the disk.
    if (const auto data = readFile(path)) {
        // A file that is not valid JSON gives an empty object, whose version reads as 0. It
        // therefore fails the comparison below and is written anew.
        const QJsonObject stored = QJsonDocument::fromJson(*data).object();
        const auto storedNames = OVCrypto::aes256GcmDecrypt(
            *key, QByteArray::fromBase64(stored.value(QStringLiteral("names")).toString().toLatin1()),
            QByteArrayLiteral("orvanta-secret-names"));
        const auto storedSecret = OVCrypto::aes256GcmDecrypt(
            *key, QByteArray::fromBase64(stored.value(QStringLiteral("secret")).toString().toLatin1()),
            associatedData(service, account));
        if (stored.value(QStringLiteral("version")).toInt() == 1 && storedNames
            && QJsonDocument::fromJson(*storedNames).object() == names && storedSecret && *storedSecret == secret)
            return true;
    }
    // The names are sealed under a fixed label, so accounts() can open them before it knows whose
    // item it is. The secret is bound to its service and account instead.
    const QByteArray sealedNames = OVCrypto::aes256GcmEncrypt(*key, QJsonDocument(names).toJson(QJsonDocument::Compact),
                                                              QByteArrayLiteral("orvanta-secret-names"));
    const QByteArray sealedSecret = OVCrypto::aes256GcmEncrypt(*key, secret, associatedData(service, account));
    if (sealedNames.isEmpty() || sealedSecret.isEmpty())
        return OVError::fail(error, secretStoreError(4, QStringLiteral("The secret could not be encrypted.")));
    const QJsonObject item{{QStringLiteral("version"), 1},
                           {QStringLiteral("names"), QString::fromLatin1(sealedNames.toBase64())},
                           {QStringLiteral("secret"), QString::fromLatin1(sealedSecret.toBase64())}};
    return writePrivateFile(path, QJsonDocument(item).toJson(QJsonDocument::Compact), false, error);
}

std::optional<QByteArray> OVFileSecretStore::secret(const QString &service, const QString &account, OVError *error) const
{
    QMutexLocker lock(&m_mutex);
    // The item is looked up before the key, so a secret that was never stored gives nothing and no
    // error.
    const auto data = readFile(itemPath(service, account));
    if (!data)
        return std::nullopt;
    const auto key = this->key(false, error);
    if (!key) {
        // An item without a usable key is a real failure. The error is set here because key()
        // stays silent when the key file is missing.
        OVError::fail(error, secretStoreError(3, QStringLiteral("The secret store key is missing or damaged.")));
        return std::nullopt;
    }
    const QJsonObject item = QJsonDocument::fromJson(*data).object();
    const QByteArray sealed = QByteArray::fromBase64(item.value(QStringLiteral("secret")).toString().toLatin1());
    // Opening fails if the bytes were changed, the key differs, or the file was stored under
    // another service or account.
    auto plain = OVCrypto::aes256GcmDecrypt(*key, sealed, associatedData(service, account));
    if (!plain) {
        OVError::fail(error, secretStoreError(5, QStringLiteral("The secret item could not be opened.")));
        return std::nullopt;
    }
    return plain;
}

// Removing a secret that is not there counts as success. The key is not needed, so items can be
// removed even when it is lost.
bool OVFileSecretStore::removeSecret(const QString &service, const QString &account, OVError *error)
{
    QMutexLocker lock(&m_mutex);
    const QString path = itemPath(service, account);
    if (!QFileInfo::exists(path))
        return true;
    if (!QFile::remove(path))
        return OVError::fail(error, secretStoreError(6, QStringLiteral("The secret item could not be removed.")));
    return true;
}

QStringList OVFileSecretStore::accounts(const QString &service) const
{
    QMutexLocker lock(&m_mutex);
    QStringList list;
    const auto key = this->key(false, nullptr);
    if (!key)
        return list;
    // The filter leaves out the key file and temporary files, as a name ending in ".item.tmp-4711"
    // does not match "*.item".
    const QStringList files = QDir(m_folder).entryList({QStringLiteral("*") + kItemSuffix}, QDir::Files);
    for (const QString &name : files) {
        const auto data = readFile(QDir(m_folder).filePath(name));
        if (!data)
            continue;
        const QJsonObject item = QJsonDocument::fromJson(*data).object();
        const auto names = OVCrypto::aes256GcmDecrypt(
            *key, QByteArray::fromBase64(item.value(QStringLiteral("names")).toString().toLatin1()),
            QByteArrayLiteral("orvanta-secret-names"));
        // An item that cannot be opened is skipped, so one damaged file does not hide the other
        // accounts.
        if (!names)
            continue;
        const QJsonObject object = QJsonDocument::fromJson(*names).object();
        if (object.value(QStringLiteral("service")).toString() == service)
            list.append(object.value(QStringLiteral("account")).toString());
    }
    // The files come in the order of their digests, which means nothing to a caller, so the
    // accounts are sorted by name.
    list.sort();
    return list;
}
