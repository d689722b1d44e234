/*
 * Runs each pick's read on the loader's own pool and reports the outcome through properties. load
 * bumps the generation before anything else, so a non-local URL or a newer pick makes any read
 * still running discard its answer when it resumes. Success replaces the document; failure only
 * sets errorMessage and leaves an earlier document in place.
 */
#include "hosts/SSHConfigImportLoader.h"

#include "hosts/SSHConfigImportLoadResult.h"
#include "platform/PickerFolder.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <QCoroFuture>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QFuture<SSHConfigImportLoadResult> loadInBackground(QThreadPool &pool, const QString &path)
{
    // Shared with the pool task so it outlives this call; the returned future finishes once the
    // task adds its one result.
    auto promise = std::make_shared<QPromise<SSHConfigImportLoadResult>>();
    QFuture<SSHConfigImportLoadResult> future = promise->future();
    promise->start();
    pool.start([promise, path] {
        promise->addResult(SSHConfigImportDocument::load(path));
        promise->finish();
    });
    return future;
}

} // namespace

SSHConfigImportLoader::SSHConfigImportLoader(QObject *parent)
    : QObject(parent)
{
}

QVariant SSHConfigImportLoader::documentValue() const
{
    return m_document ? QVariant::fromValue(*m_document) : QVariant();
}

QUrl SSHConfigImportLoader::startFolder()
{
    return QUrl::fromLocalFile(PickerFolder::sshFolder());
}

void SSHConfigImportLoader::load(const QUrl &file)
{
    ++m_generation;
    if (!file.isLocalFile()) {
        setErrorMessage(u"Only files on this device can be imported."_s);
        return;
    }
    read(file.toLocalFile());
}

void SSHConfigImportLoader::clearDocument()
{
    if (!m_document)
        return;
    m_document.reset();
    Q_EMIT documentChanged();
}

void SSHConfigImportLoader::clearError()
{
    setErrorMessage({});
}

QCoro::Task<> SSHConfigImportLoader::read(QString path)
{
    QPointer<SSHConfigImportLoader> self(this);
    const quint64 generation = m_generation;
    SSHConfigImportLoadResult loaded = co_await loadInBackground(m_pool, path);
    // self turns null if the loader was destroyed during the await; a changed generation means a
    // later load call took over.
    if (!self || generation != m_generation)
        co_return;
    if (!loaded.document) {
        setErrorMessage(loaded.errorMessage);
        co_return;
    }
    m_document = std::move(loaded.document);
    Q_EMIT documentChanged();
}

void SSHConfigImportLoader::setErrorMessage(const QString &message)
{
    // The same text sends no signal, so clearError with no error showing stays silent.
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}
