/*
 * Holds what the key sheets share: a guarded pointer to the key store, the name and the error
 * text, all reported through formChanged. A subclass starts a store call and hands its future to
 * finishWhenStored, which turns the outcome into either created or the error text.
 */
#include "app/SSHKeyForm.h"

#include "common/TextFolding.h"
#include "platform/ContextContinuation.h"

SSHKeyForm::SSHKeyForm(QObject *parent)
    : QObject(parent)
{
}

void SSHKeyForm::setKeyStore(SSHKeyStore *keyStore)
{
    if (m_keyStore == keyStore)
        return;
    m_keyStore = keyStore;
    Q_EMIT keyStoreChanged();
}

void SSHKeyForm::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT formChanged();
}

void SSHKeyForm::prefillName()
{
    // Without a store nothing is marked, so a later call once the store is set still prefills the
    // name.
    if (m_didPrefill || !m_keyStore)
        return;
    m_didPrefill = true;
    setName(m_keyStore->suggestedKeyName());
}

void SSHKeyForm::clearError()
{
    if (m_errorMessage.isEmpty())
        return;
    m_errorMessage.clear();
    Q_EMIT formChanged();
}

bool SSHKeyForm::hasName() const
{
    return !TextFolding::trimmed(m_name).isEmpty();
}

void SSHKeyForm::showError(const QString &message)
{
    m_errorMessage = message;
    Q_EMIT formChanged();
}

void SSHKeyForm::finish(const SSHKeyStore::Outcome &outcome)
{
    if (const auto *error = std::get_if<SSHKeyImportError>(&outcome))
        showError(error->errorDescription());
    else
        Q_EMIT created(std::get<SSHKeyIdentity>(outcome));
}

void SSHKeyForm::finishWhenStored(const QFuture<SSHKeyStore::Outcome> &outcome, bool &working)
{
    working = true;
    Q_EMIT formChanged();
    // The handler runs with this form as its context; working refers to a subclass's member, which
    // lives as long as the form.
    continueInContext(outcome, this, [this, &working](const QFuture<SSHKeyStore::Outcome> &ended) {
        // Only when the key store went first, as the app ends.
        if (ended.isCanceled())
            return;
        working = false;
        Q_EMIT formChanged();
        finish(ended.result());
    });
}
