#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

// The host editor's own key put through the check that every private key
// passes on its way in (parseOpenSSHPrivateKey, as the key list's import):
// pasted, typed, generated or read from the keyring, a key shows its
// fingerprint, and is saved, only once its private half is known to sign
// for the public key it states. One check runs at a time, on a pool thread
// (an encrypted key takes seconds); a text that comes meanwhile waits for
// it, and the older result is dropped. Main thread.
class PerHostKeyCheck : public QObject
{
    Q_OBJECT

public:
    enum class State {
        // No key to check.
        None,
        Checking,
        Passed,
        // An encrypted key, and no passphrase to open it with.
        NeedsPassphrase,
        Failed,
    };

    explicit PerHostKeyCheck(QObject *parent = nullptr);

    // Checks the key with its passphrase, unless that pair is the one
    // checked last; no key, or a blank one, is State::None.
    void check(const std::optional<QString> &key, const QString &passphrase);
    State state() const { return m_state; }
    // Why the key is refused, in the words of the key list's import; empty
    // unless Failed.
    QString failure() const { return m_failure; }
    // The public-key line of a key that Passed; empty otherwise.
    QString publicKeyLine() const { return m_publicKeyLine; }

Q_SIGNALS:
    void changed();

private:
    struct Subject
    {
        QString key;
        QString passphrase;
    };

    void startWaitingCheck();
    void finish(State state, QString failure = {}, QString publicKeyLine = {});

    // A digest of the pair last handed in, so that an unchanged key is not
    // checked again whenever the editor's credential changes state.
    QByteArray m_subjectDigest;
    std::optional<Subject> m_waiting;
    bool m_isRunning = false;
    quint64 m_generation = 0;
    State m_state = State::None;
    QString m_failure;
    QString m_publicKeyLine;
};
