/*
 * Gathers an OpenSSH private key from typing, the clipboard or a picked file, and keeps it with
 * the passphrase in strings that are zero-filled when dropped. Both are passed to the key store's
 * import through SSHKeyForm::finishWhenStored. readKeyFile limits a picked file by type, size and
 * strict UTF-8. pickFile also lets the file's name replace a name the person has not changed.
 */
#include "app/SSHKeyImportModel.h"

#include "keys/SSHKeyImportError.h"
#include "common/TextFolding.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void overwrite(QString &text)
{
    text.fill(u'\0');
    text.clear();
}

} // namespace

SSHKeyImportModel::SSHKeyImportModel(QObject *parent)
    : SSHKeyForm(parent)
{
}

SSHKeyImportModel::~SSHKeyImportModel()
{
    wipe();
}

void SSHKeyImportModel::setPrivateKey(const QString &privateKey)
{
    if (m_privateKey == privateKey)
        return;
    m_privateKey = privateKey;
    Q_EMIT privateKeyChanged();
    // privateKeyChanged serves the bound field, and formChanged is also sent because canImport
    // reads the key text.
    Q_EMIT formChanged();
}

void SSHKeyImportModel::setPassphrase(const QString &passphrase)
{
    if (m_passphrase == passphrase)
        return;
    m_passphrase = passphrase;
    Q_EMIT formChanged();
}

bool SSHKeyImportModel::canImport() const
{
    return !m_isImporting && hasName() && !TextFolding::trimmed(m_privateKey).isEmpty();
}

std::variant<QString, QString> SSHKeyImportModel::readKeyFile(const QString &path)
{
    using Result = std::variant<QString, QString>;
    // Opened without blocking, then checked on the open descriptor, so that
    // a FIFO put in the file's place after a check cannot hang the screen.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Result(std::in_place_index<1>, qt_error_string(errno));
    struct stat status {};
    // fstat on the descriptor checks the very file that was opened, not whatever the path names
    // now.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Result(std::in_place_index<1>, u"The selected item is not a regular file."_s);
    }
    if (status.st_size > maximumKeyFileSize) {
        ::close(fd);
        return Result(std::in_place_index<1>, u"The selected file is too large to be a private key (over 1 MiB)."_s);
    }
    QFile file;
    // AutoCloseHandle hands the descriptor to QFile, so the returns after a successful open need
    // no close of their own.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return Result(std::in_place_index<1>, file.errorString());
    // A file that grew since the check is still read no further than the limit.
    QByteArray bytes = file.read(maximumKeyFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return Result(std::in_place_index<1>, file.errorString());
    // Because maximumKeyFileSize + 1 bytes were asked for, a result of that length proves the file
    // is over the limit; a file of exactly the limit passes.
    if (bytes.size() > maximumKeyFileSize)
        return Result(std::in_place_index<1>, u"The selected file is too large to be a private key (over 1 MiB)."_s);
    // The whole buffer is decoded in one stateless call, so hasError covers every byte, and an
    // invalid sequence is refused rather than replaced.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    bytes.fill('\0');
    if (utf8.hasError()) {
        overwrite(text);
        return Result(std::in_place_index<1>,
                      SSHKeyImportError(SSHKeyImportError::invalidPrivateKey,
                                        u"The selected file is not valid UTF-8 text."_s)
                          .errorDescription());
    }
    // Index 0 carries the text and index 1 the alert's message; both are QString, so callers tell
    // them apart by index.
    return Result(std::in_place_index<0>, std::move(text));
}

QString SSHKeyImportModel::nameOfKeyFile(const QString &path)
{
    const QString fileName = QFileInfo(path).fileName();
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // E.g. ".ssh_key" has its dot at 0 and keeps its whole name, while "id_ed25519.pem" gives
    // "id_ed25519".
    return TextFolding::trimmed(dot > 0 ? fileName.left(dot) : fileName);
}

void SSHKeyImportModel::pasteFromClipboard()
{
    const QString text = QGuiApplication::clipboard()->text();
    // The size check comes first, so a huge clipboard text is refused without being trimmed.
    if (isOversizedPrivateKeyText(text)) {
        showError(u"The clipboard\u2019s text is too large to be a private key (over 1 MiB)."_s);
        return;
    }
    if (TextFolding::trimmed(text).isEmpty()) {
        showError(u"The clipboard does not contain a text private key."_s);
        return;
    }
    setPrivateKey(text);
}

void SSHKeyImportModel::pickFile(const QUrl &file)
{
    if (!file.isLocalFile()) {
        showError(u"Only files on this device can be imported."_s);
        return;
    }
    const QString path = file.toLocalFile();
    auto read = readKeyFile(path);
    if (read.index() == 1) {
        showError(std::get<1>(read));
        return;
    }
    setPrivateKey(std::get<0>(read));
    // A name that an earlier file gave is no more the person's than the
    // suggestion: a file picked in its place names the key in turn.
    const QString fileName = nameOfKeyFile(path);
    // E.g. after picking "work.pem" the name is "work"; picking "home.pem" next renames it "home",
    // but a typed name stays.
    const bool isUntouched = (keyStore() && name() == keyStore()->suggestedKeyName())
        || (!m_nameFromFile.isEmpty() && name() == m_nameFromFile);
    // A typed name, or a file whose name gives nothing, leaves both the name and m_nameFromFile as
    // they are.
    if (fileName.isEmpty() || !isUntouched)
        return;
    setName(fileName);
    m_nameFromFile = fileName;
}

void SSHKeyImportModel::pickFailed(const QString &message)
{
    showError(message);
}

void SSHKeyImportModel::performImport()
{
    if (!canImport() || !keyStore())
        return;
    // finishWhenStored turns m_isImporting on, which keeps canImport false until the store
    // answers.
    finishWhenStored(keyStore()->importKey(name(), m_privateKey, m_passphrase, name()), m_isImporting);
}

void SSHKeyImportModel::wipe()
{
    overwrite(m_privateKey);
    overwrite(m_passphrase);
}
