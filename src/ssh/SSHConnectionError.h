#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <string>

// The one error type of the SSH connections. Every failure of the SSH library,
// the sockets or name resolution is mapped into it at the SSH boundary
// (from()), so screens see a small, fixed set of cases, each with its own
// text. It is thrown as an exception and passed around as a value.
class SSHConnectionError : public std::exception
{
public:
    enum class Kind {
        InvalidPrivateKey,
        // The stored key is a readable key of a type the app does not sign
        // in with; text() is its type as people name it ("ECDSA P-256").
        UnsupportedKeyType,
        HostKeyMismatch,
        JumpHostConnectionFailed,
        ProxyTargetConnectionFailed,
        Underlying,
        MissingCredential,
        // The host signs in with a saved key whose private half is gone
        // (the key was deleted from the saved keys).
        SavedKeyMissing,
        PassphraseRequired,
        IncorrectPassphrase,
        AuthenticationFailed,
        ConnectionRefused,
        HostUnreachable,
        TimedOut,
        DnsFailure,
        NotConnected,
        // The server's end of an established connection closed it (the end
        // of its stream, or a write into a closed socket)...
        ConnectionClosed,
        // ...or reset it.
        ConnectionReset,
        HostKeyRejected,
        JumpHostMissing,
        // The host names itself as its jump host.
        JumpHostIsItself,
        // The host's jump host goes through a jump host of its own: a chain,
        // which is never connected (its hops would be skipped).
        // targetHostName() and jumpHostName() name the two hosts.
        JumpHostChained,
        // The peer does not speak SSH: no version line within the bounds of
        // what a server may send before it, or no SSH packet after it.
        // text() is its first line, where it sent one (notSpeakingSSH()).
        NotSSHServer,
        // The server's version line offers only SSH-1 ("SSH-1.5-..."), which
        // libssh does not speak; "SSH-1.99-" servers speak SSH-2 as well.
        ServerSpeaksOnlySSH1,
        // The peer sent something but had not finished its part of the
        // handshake when the connect time-out ran out (TimedOut is for one
        // that sent nothing at all).
        AnsweredTooSlowly,
        // The server signed us in and started its SFTP subsystem, which did
        // not answer within the connect time-out.
        SFTPServiceDidNotAnswer,
        // A request of a running SFTP service got no answer within the
        // connect time-out, so its connection was cut off.
        SFTPServiceStoppedAnswering,
        // The SFTP service closed its channel while the SSH connection
        // under it stayed; text() is what the server said of the sign-in
        // before, if anything (sftpServiceEnded()).
        SFTPServiceEnded,
        // The SFTP service answered with text where SFTP belongs (a login
        // shell or a ForceCommand that prints); text() is its first line.
        SFTPServiceSentText,
        // The server's end of the connection closed under an SFTP request.
        SFTPConnectionClosed,
        // The SFTP service sent a reply that breaks SFTP (data longer than
        // the read asked for, a reply to no request), so its connection was
        // given up; text() says what came (sftpReplyRefused()).
        SFTPReplyRefused,
        // Reading the host's password or key needed the person to confirm
        // it is them, and that check was cancelled or refused.
        PresenceCheckCancelled,
        // The server closed (or reset) the connection before the handshake
        // was done.
        ClosedByServer,
        // The server closed the connection after the key exchange, while
        // signing us in, without a DISCONNECT; text() is the sign-in banner
        // it sent after a credential (a PAM account message, say), if any,
        // and notice() the one it sent before any credential, its notice
        // (closedDuringSignIn()).
        ClosedDuringSignIn,
        // The peer took the TCP connection but sent no SSH version line
        // within the connect time-out (TimedOut: no connection at all).
        SentNoVersion,
        // The two sides know no algorithm of one sort in common: text() is
        // the server's offer, clientOffer() the app's (names joined by ", ").
        NoCommonKeyExchange,
        NoCommonHostKeyType,
        NoCommonCipher,
        NoCommonMAC,
        // The server refused a forwarded (direct-tcpip) channel; text() is
        // its own description of why. Administratively prohibited:
        ForwardingProhibited,
        // ...the server could not connect to the destination:
        ForwardTargetUnreachable,
        // ...any other reason, which refusalReason() names.
        ForwardRefused,
        // The server neither opened nor refused a forwarded channel within
        // the connect time-out; text() is the destination (host:port).
        ForwardNotAnswered,
        // The server does not offer the host's kind of credential for the
        // account; text() lists the methods it offers.
        PasswordNotOffered,
        KeyNotOffered,
        // The server took the credential but asks for more than it, which
        // the app cannot answer; text() says what it asked, written out.
        MoreThanPasswordRequired,
        MoreThanKeyRequired,
        // The server refused the password, or the key; for a key, text()
        // lists the methods it still offers; for a password, what the
        // server said before it refused, if anything (passwordRefused()).
        PasswordRefused,
        KeyRefused,
        // The keyring holds the host's secrets but is locked...
        KeyringLocked,
        // ...or could not be read at all (no keyring service, no answer).
        KeyringUnreadable,
        // The peer sent text where SSH's version line belongs and then
        // closed the connection; text() is its first line. Busy servers do
        // this ("Exceeded MaxStartups"), so it is quoted, not judged.
        ClosedWithoutSSH,
        // The server signed us in but refused a session channel; text() is
        // its own description, refusalReason() its reason code in words.
        SessionRefused,
        // The server refused to start its SFTP service (it has none).
        SFTPServiceMissing,
        // The server ended the connection with a DISCONNECT message, at any
        // point; text() is its reason.
        DisconnectedByServer,
        // A shell ended in a way that is worth showing before its session
        // goes: with a failure status, or by itself right after it started
        // (SSHShellEnding).
        ShellEnded,
        // Reconnected sessions that nobody used were closed by the server
        // again and again (an idle time-out), until the reconnect attempts
        // were used up.
        ClosedWhileIdle,
        // The server closed the connection while its host key waited for the
        // person's answer (a server gives a connection only so long to sign
        // in), so the question was withdrawn unanswered.
        ClosedWhileAwaitingTrust,
        // libssh refused what the server sent (a message larger than it
        // takes, a round of too many questions, a message out of place) and
        // gave the connection up; text() is libssh's own account of it, and
        // the stage is named in the description (serverMessageRefused()).
        ServerMessageRefused,
        // The server signed us in, then closed the connection while the
        // session (the channel for a shell, a command or SFTP) was being
        // opened: a fault of the server's set-up, such as a chroot folder it
        // may not use. text() is its DISCONNECT reason, if it sent one.
        ClosedWhileOpeningSession,
        // Through keyboard-interactive the server took the password (it went
        // on to a round without questions or words), then refused the
        // sign-in: its account checks (PAM's account stage) denied it.
        AccountRefusedAfterPassword,
    };

    // Where a connection was when the server sent what libssh refused.
    enum class Stage { KeyExchange, SignIn, Session };

    // The cases without a payload; the others have their own factories.
    explicit SSHConnectionError(Kind kind);

    static SSHConnectionError invalidPrivateKey(const QString &reason);
    // `typeName` may come from the key file: it is shown written out.
    static SSHConnectionError unsupportedKeyType(const QString &typeName);
    static SSHConnectionError hostKeyMismatch(const QString &expected, const QString &presented);
    static SSHConnectionError jumpHostConnectionFailed(const QString &jumpHost, const SSHConnectionError &error);
    static SSHConnectionError proxyTargetConnectionFailed(const QString &targetHost, const QString &jumpHost,
                                                          const SSHConnectionError &error);
    static SSHConnectionError jumpHostChained(const QString &targetHost, const QString &jumpHost);
    static SSHConnectionError underlying(const QString &text);
    // The payloads are outside text: each is kept up to a bound, and shown
    // with its hidden characters written out.
    // kind: one of the NoCommon kinds.
    static SSHConnectionError noCommonAlgorithm(Kind kind, const QStringList &serverOffer,
                                                const QStringList &clientOffer);
    // kind: one of the Forward kinds, or SessionRefused; `reasonName` (ours)
    // for ForwardRefused and SessionRefused.
    static SSHConnectionError forwardRefused(Kind kind, const QString &serverText, const QString &reasonName = {});
    static SSHConnectionError forwardNotAnswered(const QString &destination);
    // kind: PasswordNotOffered or KeyNotOffered, with the offered methods.
    static SSHConnectionError credentialNotOffered(Kind kind, const QStringList &offeredMethods);
    // kind: one of the MoreThan kinds; `asked` is already written out for
    // display.
    static SSHConnectionError moreThanCredentialRequired(Kind kind, const QString &asked);
    // `keyType` as people name it ("RSA", "Ed25519"), with the methods the
    // server offers after refusing the key.
    static SSHConnectionError keyRefused(const QString &keyType, const QStringList &offeredMethods);
    // kind: NotSSHServer or ClosedWithoutSSH, with the peer's first line.
    static SSHConnectionError notSpeakingSSH(Kind kind, const QString &firstLine);
    static SSHConnectionError disconnectedByServer(const QString &reason);
    // With the server's banners as sent (empty for none): the reason, sent
    // after a credential, and the notice, sent before any. Each is kept as
    // one line: line breaks become spaces, other control characters go, and
    // it is cut at a word within a bound.
    static SSHConnectionError closedDuringSignIn(const QString &reason, const QString &notice);
    // With what the server said while refusing, kept as a banner is.
    static SSHConnectionError passwordRefused(const QString &serverMessage);
    // With the shell's exit status, when the server sent one.
    static SSHConnectionError shellEnded(std::optional<int> exitStatus);
    // With libssh's error text, kept as a server's reason is.
    static SSHConnectionError serverMessageRefused(Stage stage, const QString &libraryText);
    // With the server's DISCONNECT reason, empty for none.
    static SSHConnectionError closedWhileOpeningSession(const QString &reason);
    // `what` is our own account of the reply.
    static SSHConnectionError sftpReplyRefused(const QString &what);
    // With what the server said of the sign-in (SSHClient::signInMessage),
    // empty for nothing; kept as a banner is.
    static SSHConnectionError sftpServiceEnded(const QString &notice);
    // With the first line of the text.
    static SSHConnectionError sftpServiceSentText(const QString &firstLine);

    // Maps any lower-layer error; an SSHConnectionError comes back unchanged,
    // so mapping twice is harmless. Call with std::current_exception().
    static SSHConnectionError from(const std::exception_ptr &error);
    // The text a screen shows: the description of an SSHConnectionError, the
    // lower layer's own text for anything else (not mapped first).
    static QString userFacingMessage(const std::exception_ptr &error);
    // The POSIX error number an error carries, if any.
    static std::optional<int> posixErrorCode(const std::exception_ptr &error);

    Kind kind() const { return m_kind; }
    // invalidPrivateKey: the reason; underlying: the lower layer's text (words
    // of its own where that is empty);
    // the payload of the kinds above that have one.
    QString text() const;
    // The NoCommon kinds: the app's own offer.
    QString clientOffer() const;
    // ClosedDuringSignIn: the server's notice, empty for none.
    QString notice() const;
    // ForwardRefused, SessionRefused: the refusal's reason, in the app's
    // words.
    QString refusalReason() const;
    QString expectedFingerprint() const;
    QString presentedFingerprint() const;
    QString jumpHostName() const;
    QString targetHostName() const;
    // The cause wrapped by the two jump-host cases; null for every other case.
    const SSHConnectionError *wrappedError() const { return m_wrapped.get(); }

    QString errorDescription() const;
    // The connection is gone and must be rebuilt on next use.
    bool isConnectionLost() const;
    // An automatic reconnect cannot help.
    bool isPermanentFailure() const;

    const char *what() const noexcept override;

    bool operator==(const SSHConnectionError &other) const;

private:
    SSHConnectionError(Kind kind, QString first, QString second, std::shared_ptr<const SSHConnectionError> wrapped);

    // `jumpHost` names the jump host this error is the cause of, empty for
    // the host itself: advice about a credential or a pin names it as the
    // host to edit.
    QString description(const QString &jumpHost) const;

    Kind m_kind;
    // Payload texts in the order the case lists them.
    QString m_first;
    QString m_second;
    std::shared_ptr<const SSHConnectionError> m_wrapped;
    std::string m_what;
};
