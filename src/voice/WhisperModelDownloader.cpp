/*
 * Resolves a model file to a verified path in one folder, sharing one WhisperModelDownload per
 * target path across every downloader in the process through a static table. download first checks
 * whatever already stands at the name off the main thread, and returns it when its digest matches.
 * Otherwise it sets that file aside, then creates or joins a transfer. Only the caller that finds
 * no transfer running creates and starts one; later callers add their progress handler and await
 * the same future. When a refused file was set aside and the download then fails, the failure's
 * text also says what became of that file.
 */
#include "voice/WhisperModelDownloader.h"

#include "platform/DataFolder.h"
#include "platform/StoreFile.h"
#include "voice/WhisperModelDownload.h"
#include "voice/WhisperModelError.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace {

// The transfers under way, by target path.
QHash<QString, QPointer<WhisperModelDownload>> &transfers()
{
    // A function-local static, so one table exists per process and every WhisperModelDownloader
    // shares it; nothing here erases entries, so a finished transfer's entry stays as a null or
    // finished pointer until the name is asked for again.
    static QHash<QString, QPointer<WhisperModelDownload>> running;
    return running;
}

bool isRunning(const QString &target)
{
    const QPointer<WhisperModelDownload> transfer = transfers().value(target);
    // A transfer counts as running only while its object exists and its future is unfinished: the
    // QPointer turns null once the download deletes itself, and a finished one not yet deleted
    // counts as gone.
    return transfer && !transfer->result().isFinished();
}

// What inspecting a target path found; NotAFile covers a missing name, a directory and a symbolic
// link alike.
enum class Check { Matches, Differs, Unreadable, NotAFile };

QFuture<Check> checkDigest(const QString &path, const WhisperModelFile &file)
{
    // The promise is shared with the pool task so it outlives this function, and it is started
    // before the task is queued so the returned future is already running.
    auto promise = std::make_shared<QPromise<Check>>();
    QFuture<Check> future = promise->future();
    promise->start();
    // Hashing runs on the global thread pool so a large model is not read on the main thread; path
    // and file are captured by value because the caller's copies may be gone when the task runs.
    QThreadPool::globalInstance()->start([promise, path, file] {
        QFile installed(path);
        QCryptographicHash hash(file.algorithm);
        // A file that will not open, or whose read fails while hashing, is Unreadable; otherwise
        // toHex's lower-case digest is compared with the pinned lower-case one.
        if (!installed.open(QIODevice::ReadOnly) || !hash.addData(&installed))
            promise->addResult(Check::Unreadable);
        else
            promise->addResult(hash.result().toHex() == file.digest ? Check::Matches : Check::Differs);
        // One result is added on either branch before finish() resumes whoever awaits the future.
        promise->finish();
    });
    return future;
}

// What stands at the name: a link is not followed.
QFuture<Check> check(const QString &path, const WhisperModelFile &file)
{
    const QFileInfo found(path);
    // Only a regular file that is not a link is hashed, so a link placed at the name is refused as
    // NotAFile instead of having its target read.
    if (found.isFile() && !found.isSymLink())
        return checkDigest(path, file);
    return QtFuture::makeReadyFuture(Check::NotAFile);
}

QString why(Check check)
{
    // Completes the sentence built in setAside; download never passes Matches there, and it shares
    // the regular-file wording with NotAFile.
    switch (check) {
    case Check::Differs:
        return u"does not match the model's published checksum"_s;
    case Check::Unreadable:
        return u"could not be read"_s;
    case Check::NotAFile:
    case Check::Matches:
        break;
    }
    return u"is not a regular file"_s;
}

QString withFullStop(const QString &sentence)
{
    // Ensures exactly one full stop before the refusal is appended, e.g. "timed out" becomes
    // "timed out." while "Bad digest." stays as it is.
    return sentence.endsWith(u'.') ? sentence : sentence + u'.';
}

// Moves a refused file aside; what the failure adds about it. Throws when
// it cannot be moved: the download would replace it.
QString setAside(const QString &target, Check found)
{
    const QString name = QFileInfo(target).fileName();
    const QString kept = StoreFile::moveAside(target);
    const QString refusal =
        u"The file \u201C%1\u201D already in whisper-models was not used: it %2."_s.arg(name, why(found));
    // An empty path from moveAside is treated as a failed move; throwing leaves the file where it
    // is, since a download would otherwise overwrite it.
    if (kept.isEmpty())
        throw WhisperModelError(refusal + u" It could not be moved aside, so no new copy was downloaded."_s);
    return refusal + u" It is kept as \u201C%1\u201D."_s.arg(QFileInfo(kept).fileName());
}

} // namespace

WhisperModelDownloader::WhisperModelDownloader(QUrl baseUrl, QList<QSslCertificate> extraCaCertificates,
                                               QString folder, std::chrono::milliseconds stallTimeout)
    : m_baseUrl(std::move(baseUrl))
    , m_extraCaCertificates(std::move(extraCaCertificates))
    , m_folder(std::move(folder))
    , m_stallTimeout(stallTimeout)
{
}

QString WhisperModelDownloader::defaultFolder()
{
    return DataFolder::path() + u"/whisper-models"_s;
}

QCoro::Task<QString> WhisperModelDownloader::download(WhisperModelFile file, ProgressHandler progress)
{
    // The folder is made before anything at the name is checked or written, and if it cannot be
    // made the request ends before any transfer exists.
    const QString target = QDir(m_folder).filePath(file.fileName);
    if (!DataFolder::create(m_folder))
        throw WhisperModelError(u"The model folder could not be made."_s);
    // A file the app did not make may stand at the name (a model the
    // person placed there, a download of their own): one that fails the
    // check is kept aside, never deleted, and the failure says so.
    QString refused;
    // While a transfer for the name is running, what stands there is left alone and this request
    // simply joins that transfer.
    if (!isRunning(target) && StoreFile::isTaken(target)) {
        // The await yields to the event loop while the pool hashes, so another request for the
        // same name can start a transfer in the meantime; hence the second isRunning check below.
        const Check found = co_await check(target, file);
        // A matching file is used as it stands. Otherwise it is set aside unless a transfer
        // started during the check; if setAside throws, the request ends before any transfer
        // starts.
        if (found == Check::Matches)
            co_return target;
        // Another request may have started the transfer meanwhile.
        if (!isRunning(target))
            refused = setAside(target, found);
    }
    // A reference into the table, so assigning a new transfer records it for later callers;
    // operator[] inserts a null entry the first time a name is seen.
    QPointer<WhisperModelDownload> &transfer = transfers()[target];
    const bool starting = !isRunning(target);
    if (starting) {
        // A new transfer trusts the system defaults plus this downloader's extra authorities, and
        // a joining caller gets whatever trust and base URL the first requester used.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCaCertificates);
        QUrl url = m_baseUrl;
        // The file name is appended to the base path as it stands, so the base must end in a
        // slash: ".../main/" and "ggml-tiny.bin" give ".../main/ggml-tiny.bin".
        url.setPath(m_baseUrl.path() + file.fileName);
        transfer = new WhisperModelDownload(url, tls, file, target, m_stallTimeout);
    }
    // Handlers are added before start() so this caller receives the transfer's first progress
    // report as well.
    if (progress)
        transfer->addProgressHandler(std::move(progress));
    // The future is taken before start() so it stays usable even once the transfer, which deletes
    // itself when done, is gone.
    QFuture<QString> result = transfer->result();
    if (starting)
        transfer->start();
    try {
        co_return co_await result;
    } catch (const WhisperModelError &error) {
        // Without a refused file the error passes on unchanged; otherwise the refusal follows the
        // failure, e.g. "… timed out. The file “x” already in whisper-models was not used: … It is
        // kept as “…”."
        if (refused.isEmpty())
            throw;
        throw WhisperModelError(withFullStop(error.errorDescription()) + u' ' + refused);
    }
}
