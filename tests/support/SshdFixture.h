#pragma once

#include "support/LocalAccount.h"
#include "support/ProcessSweeper.h"
#include "support/ReservedLoopbackPort.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <optional>

// A real OpenSSH server for integration tests: /usr/sbin/sshd on a free
// loopback port, with a configuration, host key, authorized keys and pid
// file of its own in a temporary folder. Tests sign in as the fixture's
// account (see account()), never as root (PermitRootLogin no), with the
// fixture's client key; with authorize(), other keys log in too, and local
// accounts also log in with their passwords. TCP forwarding is on, so one
// fixture can serve as the jump host in front of another. tmux started
// through it keeps its server in the fixture's folder (TMUX_TMPDIR), away
// from any other tmux. Stopping it ends every process its sessions started,
// and so does a sweeper of its own when the test program ends without
// stopping it (a crash).
//
// Needs root (sshd must be able to switch users) and the account. Failures
// are reported by start() and errorString(); tests skip or fail with that
// text.
class SshdFixture
{
public:
    // Extra sshd_config lines, appended after the fixture's own (SetEnv
    // variables join the fixture's own SetEnv line). One ahead of any Match
    // block whose keyword is one of the fixture's own ("UsePAM yes",
    // "AllowTcpForwarding no") takes that line's place; HostKey lines add
    // keys.
    explicit SshdFixture(QStringList extraConfig = {});
    ~SshdFixture();
    SshdFixture(const SshdFixture &) = delete;
    SshdFixture &operator=(const SshdFixture &) = delete;

    // Before start(): sshd runs in a private mount namespace in which each
    // target path shows the source file instead (another /etc/passwd, a
    // covered binary), so that nothing outside its sessions changes. start()
    // fails where namespaces are refused.
    void setPrivateMounts(QList<std::pair<QString, QString>> sourceAndTarget);
    // Before start(): the command that serves the "sftp" subsystem in place
    // of sshd's own internal-sftp; none (empty) for a server without one.
    void setSftpSubsystem(QString command) { m_sftpSubsystem = std::move(command); }
    // Before start(): who signs in, in place of the tests' own account (the
    // one scripts/test makes and names in OTTAVEL_TEST_USER).
    void setAccount(LocalAccount account) { m_account = std::move(account); }

    // Makes a host key and a client key, then starts sshd and waits until it
    // accepts connections.
    bool start();
    // Stops sshd and ends every process of its sessions: the ones below it,
    // and those that left its tree (a tmux server) but carry its
    // environment.
    void stop();
    // After stop(): the same server again, with its host key, on the port it
    // held meanwhile (connections to it were refused).
    bool startAgain();
    // A newly generated host key: the server "was reinstalled". The port
    // stays: the fixture holds it from start() on, so no other process
    // takes it between the two servers. Sessions of the old server run on
    // until stop().
    bool restartWithNewHostKey();

    QString errorString() const { return m_error; }
    int port() const { return m_port ? m_port->port() : 0; }
    // The account that tests sign in as; valid once start() succeeded.
    const LocalAccount &account() const { return m_account; }
    // The host key's fingerprint as `ssh-keygen -lf` prints it.
    QString hostKeyFingerprint() const;
    // An unencrypted Ed25519 private key (OpenSSH text) that the account (and
    // every other one but root) may log in with.
    QString clientPrivateKey() const { return m_clientPrivateKey; }
    // Lets another public key log in.
    bool authorize(const QString &publicKeyLine);
    // The socket of the tmux server that the account's sessions of this sshd
    // start.
    QString tmuxSocket() const;
    // Runs tmux as the account against that server; returns its standard
    // output, or nothing when tmux failed. After a kill it waits until the
    // server has exited or is sure to stay.
    std::optional<QString> tmux(const QStringList &arguments) const;
    // Whether a process of its sessions runs this program with these
    // arguments now.
    bool sessionsRun(const QStringList &commandLine) const;
    // The server's log (sshd -E), for failure messages.
    QString log() const;

private:
    bool prepareFolder();
    // Stops sshd alone; returns the processes of its sessions.
    QList<qint64> stopListening();
    // The environment entry that every process of the sessions carries.
    QByteArray sessionMarker() const;
    bool generateHostKey();
    bool writeConfig();
    enum class PortChoice { MayMove, Keep };
    bool launch(PortChoice choice);
    std::optional<QString> runTmux(const QStringList &arguments) const;
    // It has a session, or is set to run on without one.
    bool tmuxServerStays() const;
    QString path(const QString &name) const;
    // TMUX_TMPDIR of the sessions, which each of their processes inherits.
    QString tmuxFolder() const;

    QStringList m_extraConfig;
    QList<std::pair<QString, QString>> m_privateMounts;
    QString m_sftpSubsystem = QStringLiteral("internal-sftp");
    LocalAccount m_account = LocalAccount::ofTests();
    QTemporaryDir m_dir;
    QString m_clientPrivateKey;
    QString m_error;
    // Shared with the sshd that listens on it.
    std::unique_ptr<ReservedLoopbackPort> m_port;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<ProcessSweeper> m_sweeper;
    // Sessions of the server before a restart.
    QList<qint64> m_earlierSessions;
};
