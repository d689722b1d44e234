/*
 * Checks how SSHConnectionError turns lower-layer errors into its own kinds, how each kind sorts
 * into "connection lost" and "permanent failure" flags, and how its user-facing text is built.
 * Most tests are table-driven: a local array of cases is walked under SCOPED_TRACE, so a failing
 * expectation names its case. The helpers in the anonymous namespace wrap a value in a
 * std::exception_ptr, because from, userFacingMessage and posixErrorCode are called here with
 * exception pointers rather than typed errors. The later tests pin exact strings, including
 * Unicode isolate marks around names and caret notation for control characters that servers send.
 */
#include "ssh/NetworkError.h"
#include "ssh/SSHClientError.h"
#include "ssh/SSHConnectionError.h"
#include "support/SSHConnectionErrorPrinting.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <system_error>

using namespace Qt::StringLiterals;
using Kind = SSHConnectionError::Kind;

namespace {

// Wraps any value in an exception_ptr, not only exception types. The int case below relies on this
// to reach the mapper's fallback for things that are not exceptions.
template<typename E>
std::exception_ptr raised(E error)
{
    return std::make_exception_ptr(std::move(error));
}

// Builds a ConnectFailed network error with the given text and a fixed ECONNRESET number. The
// cases using it show that connect failures are classified by their text rather than that number:
// "Permission denied" still becomes HostUnreachable, and posixErrorCode reports no number.
std::exception_ptr connectFailure(const char *text)
{
    return raised(NetworkError(NetworkError::Kind::ConnectFailed, QString::fromUtf8(text), ECONNRESET));
}

// Raises a std::system_error in the generic category, one of the forms the mapper reads as a POSIX
// error number.
std::exception_ptr posixError(int code)
{
    return raised(std::system_error(code, std::generic_category()));
}

} // namespace

// Each case pairs a raised error with the SSHConnectionError it must map to. Connect-failure text
// is matched regardless of case (REFUSED), and both "timed out" and "timeout" count. An
// InputOutput NetworkError is classified by its number, ECONNRESET. An unlisted errno such as
// EACCES falls back to underlying with the system_error's own what() text. A thrown non-exception
// becomes "Unknown error".
TEST(SSHConnectionError, MapsLowerLayerErrors)
{
    const SSHConnectionError timedOut(Kind::TimedOut);
    // A jump-host wrapper around a timeout. The first case checks that an error already of this
    // type passes through from unchanged instead of being wrapped again.
    const SSHConnectionError wrapped = SSHConnectionError::jumpHostConnectionFailed(u"bastion"_s, timedOut);
    const struct
    {
        const char *name;
        std::exception_ptr error;
        SSHConnectionError expected;
    } cases[] = {
        {"already mapped", raised(wrapped), wrapped},
        {"channel refused", raised(SSHClientError(SSHClientError::Kind::ChannelCreationFailed)),
         SSHConnectionError::underlying(u"SSH channel could not be created."_s)},
        {"name not resolved", raised(NetworkError(NetworkError::Kind::UnresolvedHostName, u"Name or service not known"_s)),
         SSHConnectionError(Kind::DnsFailure)},
        {"address family", raised(NetworkError(NetworkError::Kind::UnsupportedAddressType, u"ai_family not supported"_s)),
         SSHConnectionError::underlying(u"Unsupported address type."_s)},
        {"refused in any case", connectFailure("Connect: Connection REFUSED"), SSHConnectionError(Kind::ConnectionRefused)},
        {"only a timeout", connectFailure("Connection timed out"), timedOut},
        {"timeout spelled as one word", connectFailure("connect timeout"), timedOut},
        {"resolver words", connectFailure("nodename nor servname provided, or not known"), SSHConnectionError(Kind::DnsFailure)},
        // Connect failures never fall through to their error number.
        {"no listed phrase", connectFailure("Permission denied"), SSHConnectionError(Kind::HostUnreachable)},
        {"ECONNREFUSED", posixError(ECONNREFUSED), SSHConnectionError(Kind::ConnectionRefused)},
        // A connection that the server's end closed or reset is said to be
        // so, never as the app's own "not connected".
        {"EPIPE", posixError(EPIPE), SSHConnectionError(Kind::ConnectionClosed)},
        {"ENOTCONN", posixError(ENOTCONN), SSHConnectionError(Kind::ConnectionClosed)},
        {"EHOSTDOWN", posixError(EHOSTDOWN), SSHConnectionError(Kind::HostUnreachable)},
        {"ETIMEDOUT", posixError(ETIMEDOUT), timedOut},
        {"EACCES", posixError(EACCES),
         SSHConnectionError::underlying(QString::fromStdString(std::system_error(EACCES, std::generic_category()).what()))},
        {"reset while reading", raised(NetworkError(NetworkError::Kind::InputOutput, u"read"_s, ECONNRESET)),
         SSHConnectionError(Kind::ConnectionReset)},
        {"anything else", raised(std::runtime_error("Protocol mismatch")), SSHConnectionError::underlying(u"Protocol mismatch"_s)},
        {"not even an exception", raised(42), SSHConnectionError::underlying(u"Unknown error"_s)},
    };
    // SCOPED_TRACE attaches the case name to every failure inside this iteration.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SSHConnectionError mapped = SSHConnectionError::from(c.error);
        EXPECT_EQ(mapped, c.expected);
        // Raising the mapped result and mapping it again must give an equal error, so several
        // layers can each call from without nesting.
        EXPECT_EQ(SSHConnectionError::from(raised(mapped)), mapped) << "mapping twice changes nothing";
    }
}

// Lost marks errors after which the connection is gone; permanent marks those a plain retry would
// meet again. The two flags are independent: DnsFailure and a refused forward are neither, while a
// refused server message and a close while opening a session are both. Jump-host and
// proxied-target wrappers take the flags of their inner error, as the timedOut and
// authenticationFailed pairs show. Underlying text that speaks of a close, a broken pipe or a
// reset counts as lost, even in capitals; "Permission denied" does not.
TEST(SSHConnectionError, StepsRecoveryByCase)
{
    const SSHConnectionError authenticationFailed(Kind::AuthenticationFailed);
    const SSHConnectionError timedOut(Kind::TimedOut);
    const struct
    {
        SSHConnectionError error;
        bool lost;
        bool permanent;
    } cases[] = {
        {SSHConnectionError::invalidPrivateKey(u"bad"_s), false, true},
        {SSHConnectionError::hostKeyMismatch(u"SHA256:a"_s, u"SHA256:b"_s), false, true},
        {SSHConnectionError(Kind::MissingCredential), false, true},
        {SSHConnectionError(Kind::SavedKeyMissing), false, true},
        {SSHConnectionError(Kind::PassphraseRequired), false, true},
        {SSHConnectionError(Kind::IncorrectPassphrase), false, true},
        {authenticationFailed, false, true},
        {SSHConnectionError(Kind::HostKeyRejected), false, true},
        {SSHConnectionError(Kind::JumpHostMissing), false, true},
        {SSHConnectionError(Kind::JumpHostIsItself), false, true},
        {SSHConnectionError(Kind::NotSSHServer), false, true},
        {SSHConnectionError(Kind::ServerSpeaksOnlySSH1), false, true},
        {SSHConnectionError(Kind::ConnectionRefused), true, false},
        {SSHConnectionError(Kind::HostUnreachable), true, false},
        {timedOut, true, false},
        {SSHConnectionError(Kind::NotConnected), true, false},
        {SSHConnectionError(Kind::ConnectionClosed), true, false},
        {SSHConnectionError(Kind::ConnectionReset), true, false},
        {SSHConnectionError(Kind::DnsFailure), false, false},
        {SSHConnectionError::underlying(u"Socket CLOSED by peer"_s), true, false},
        {SSHConnectionError::underlying(u"write: Broken Pipe"_s), true, false},
        {SSHConnectionError::underlying(u"Connection reset"_s), true, false},
        {SSHConnectionError::underlying(u"Permission denied"_s), false, false},
        {SSHConnectionError::jumpHostConnectionFailed(u"j"_s, authenticationFailed), false, true},
        {SSHConnectionError::jumpHostConnectionFailed(u"j"_s, timedOut), true, false},
        {SSHConnectionError::proxyTargetConnectionFailed(u"t"_s, u"j"_s, SSHConnectionError(Kind::HostKeyRejected)), false,
         true},
        {SSHConnectionError::proxyTargetConnectionFailed(u"t"_s, u"j"_s, timedOut), true, false},
        {SSHConnectionError(Kind::PresenceCheckCancelled), false, true},
        // A busy server may take the next connection.
        {SSHConnectionError(Kind::ClosedByServer), true, false},
        // A sign-in cut off by the server's grace time, or by a restart.
        {SSHConnectionError::closedDuringSignIn(u"Your account has expired."_s, {}), true, false},
        {SSHConnectionError(Kind::SentNoVersion), true, false},
        // The session's own end, which no retry brings back.
        {SSHConnectionError(Kind::ClosedWhileIdle), false, true},
        {SSHConnectionError::noCommonAlgorithm(Kind::NoCommonKeyExchange, {u"a"_s}, {u"b"_s}), false, true},
        {SSHConnectionError::noCommonAlgorithm(Kind::NoCommonHostKeyType, {u"a"_s}, {u"b"_s}), false, true},
        {SSHConnectionError::noCommonAlgorithm(Kind::NoCommonCipher, {u"a"_s}, {u"b"_s}), false, true},
        {SSHConnectionError::noCommonAlgorithm(Kind::NoCommonMAC, {u"a"_s}, {u"b"_s}), false, true},
        {SSHConnectionError::forwardRefused(Kind::ForwardingProhibited, u"open failed"_s), false, true},
        // The destination may come up.
        {SSHConnectionError::forwardRefused(Kind::ForwardTargetUnreachable, u"Connection refused"_s), false, false},
        {SSHConnectionError::forwardRefused(Kind::ForwardRefused, u"x"_s, u"resource shortage"_s), false, false},
        {SSHConnectionError::forwardNotAnswered(u"db:5432"_s), false, false},
        {SSHConnectionError::credentialNotOffered(Kind::PasswordNotOffered, {u"publickey"_s}), false, true},
        {SSHConnectionError::credentialNotOffered(Kind::KeyNotOffered, {}), false, true},
        {SSHConnectionError::moreThanCredentialRequired(Kind::MoreThanPasswordRequired, u"x"_s), false, true},
        {SSHConnectionError::moreThanCredentialRequired(Kind::MoreThanKeyRequired, u"x"_s), false, true},
        {SSHConnectionError(Kind::PasswordRefused), false, true},
        {SSHConnectionError::keyRefused(u"RSA"_s, {u"publickey"_s}), false, true},
        {SSHConnectionError(Kind::KeyringLocked), false, true},
        // The keyring service may come back.
        {SSHConnectionError(Kind::KeyringUnreadable), false, false},
        {SSHConnectionError::notSpeakingSSH(Kind::NotSSHServer, u"HELLO"_s), false, true},
        // Text and a close is also what a busy OpenSSH server gives
        // ("Exceeded MaxStartups").
        {SSHConnectionError::notSpeakingSSH(Kind::ClosedWithoutSSH, u"HELLO"_s), true, false},
        // A new connection meets the same limit (sshd's MaxSessions 0).
        {SSHConnectionError::forwardRefused(Kind::SessionRefused, u"open failed"_s, u"administratively prohibited"_s),
         false, true},
        {SSHConnectionError(Kind::SFTPServiceMissing), false, true},
        {SSHConnectionError::jumpHostChained(u"t"_s, u"j"_s), false, true},
        // The server's own faults, which a retry meets again.
        {SSHConnectionError::serverMessageRefused(SSHConnectionError::Stage::Session, u"x"_s), true, true},
        {SSHConnectionError::closedWhileOpeningSession({}), true, true},
        {SSHConnectionError(Kind::AccountRefusedAfterPassword), false, true},
        // The file browser's next request connects again.
        {SSHConnectionError::sftpReplyRefused(u"x"_s), true, false},
    };
    for (const auto &c : cases) {
        // The table has no name field, so the description identifies the case in a failure.
        SCOPED_TRACE(c.error.errorDescription().toStdString());
        EXPECT_EQ(c.error.isConnectionLost(), c.lost);
        EXPECT_EQ(c.error.isPermanentFailure(), c.permanent);
    }
}

// The mismatch text is nine lines: a warning, the trusted and the presented fingerprint each under
// its own label line, and advice. Blank lines at indexes 1, 4 and 7 separate the blocks.
TEST(SSHConnectionError, DescribesHostKeyMismatchWithBothFingerprints)
{
    const auto error = SSHConnectionError::hostKeyMismatch(u"SHA256:old"_s, u"SHA256:new"_s);
    const QStringList lines = error.errorDescription().split(u'\n');
    // ASSERT stops the test here so the fixed indexes below cannot run past the list.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[0].startsWith(u"The host key for this server has CHANGED. This could mean the server was reinstalled — or"_s));
    EXPECT_EQ(lines[2], u"Trusted fingerprint:"_s);
    EXPECT_EQ(lines[3], u"SHA256:old"_s);
    EXPECT_EQ(lines[5], u"Presented fingerprint:"_s);
    EXPECT_EQ(lines[6], u"SHA256:new"_s);
    EXPECT_EQ(lines[8], u"Connection refused. If you know this change is legitimate, edit the host and tap \"Forget Trusted "
                        u"Host Key\", then reconnect."_s);
    EXPECT_TRUE(lines[1].isEmpty() && lines[4].isEmpty() && lines[7].isEmpty());
    // what() must carry the same text as UTF-8, so a handler that catches it as std::exception
    // shows the same message.
    EXPECT_EQ(QString::fromUtf8(error.what()), error.errorDescription());

    // A jump host's changed key is its own: the text names it, also as the
    // host to edit, whichever session's alert shows it.
    const QStringList jumpLines =
        SSHConnectionError::jumpHostConnectionFailed(u"Bastion"_s, error).errorDescription().split(u'\n');
    // Wrapping adds a heading and a blank line, so nine lines become eleven. The jump host's name
    // also replaces "this server" in the warning and names the host to edit in the advice. The
    // name sits between U+2068 and U+2069 isolate marks, so direction characters inside it cannot
    // reorder the surrounding text.
    ASSERT_EQ(jumpLines.size(), 11);
    EXPECT_EQ(jumpLines[0], u"Couldn't connect to jump host \u201c\u2068Bastion\u2069\u201d."_s);
    EXPECT_TRUE(jumpLines[2].startsWith(u"The host key for jump host \u201c\u2068Bastion\u2069\u201d has CHANGED."_s));
    EXPECT_EQ(jumpLines[10], u"Connection refused. If you know this change is legitimate, edit jump host "
                             u"\u201c\u2068Bastion\u2069\u201d and tap \"Forget Trusted Host Key\", then reconnect."_s);
}

TEST(SSHConnectionError, WrapsTheCauseOfJumpHostFailures)
{
    const SSHConnectionError timedOut(Kind::TimedOut);
    // A jump-host wrapper's text is a heading, a blank line, and then the inner error's
    // description unchanged.
    EXPECT_EQ(SSHConnectionError::jumpHostConnectionFailed(u"Bastion"_s, timedOut).errorDescription(),
              u"Couldn't connect to jump host “\u2068Bastion\u2069”.\n\n"_s + timedOut.errorDescription());
    const auto proxied = SSHConnectionError::proxyTargetConnectionFailed(u"db"_s, u"Bastion"_s,
                                                                         SSHConnectionError(Kind::MissingCredential));
    EXPECT_EQ(proxied.errorDescription(), u"Connected to jump host “\u2068Bastion\u2069”, but couldn't connect to target "
                                          u"host “\u2068db\u2069” through it.\n\nNo stored password or key was found for "
                                          u"this host."_s);
    // A jump host's own credential is the one to fix, so the advice names it.
    const QString jumpHeading = u"Couldn't connect to jump host “\u2068Bastion\u2069”.\n\n"_s;
    // Credential advice from the inner error names the jump host instead of "this host", since
    // that host's stored password or passphrase is the one to correct.
    EXPECT_EQ(SSHConnectionError::jumpHostConnectionFailed(u"Bastion"_s, SSHConnectionError(Kind::PasswordRefused))
                  .errorDescription(),
              jumpHeading
                  + u"The server refused the password. Check the user name and the password stored for jump host "
                    u"“\u2068Bastion\u2069”."_s);
    EXPECT_EQ(SSHConnectionError::jumpHostConnectionFailed(u"Bastion"_s, SSHConnectionError(Kind::IncorrectPassphrase))
                  .errorDescription(),
              jumpHeading + u"The key passphrase is incorrect. Edit jump host “\u2068Bastion\u2069” and correct it."_s);
    // The proxied error keeps both host names and a pointer to the inner error, non-null here, so
    // callers can read the inner kind.
    EXPECT_EQ(proxied.targetHostName(), u"db"_s);
    EXPECT_EQ(proxied.jumpHostName(), u"Bastion"_s);
    ASSERT_NE(proxied.wrappedError(), nullptr);
    EXPECT_EQ(proxied.wrappedError()->kind(), Kind::MissingCredential);
    EXPECT_EQ(SSHConnectionError::underlying(u"x"_s).errorDescription(), u"The connection failed: x"_s);
    // A lower layer that failed without a word still leaves the person a reason.
    for (const char *silent : {"", " \n"}) {
        EXPECT_EQ(SSHConnectionError::from(raised(std::runtime_error(silent))).errorDescription(),
                  u"The connection failed: the SSH library gave no reason."_s);
    }
    EXPECT_EQ(SSHConnectionError::invalidPrivateKey(u"why"_s).errorDescription(), u"Could not parse the private key: why"_s);
}

// An SSHConnectionError is shown by its own description, whether or not it went through from
// first. A raw exception is shown by its what() text without being mapped; mapping would instead
// have read "The connection failed: raw text".
TEST(SSHConnectionError, UserFacingMessageDoesNotMapRawErrors)
{
    const SSHConnectionError refused(Kind::ConnectionRefused);
    EXPECT_EQ(SSHConnectionError::userFacingMessage(raised(refused)),
              SSHConnectionError::userFacingMessage(raised(SSHConnectionError::from(raised(refused)))));
    EXPECT_EQ(SSHConnectionError::userFacingMessage(raised(std::runtime_error("raw text"))), u"raw text"_s);
}

// Numbers are read from system_error in the generic or system category and from a NetworkError's
// errno.
TEST(SSHConnectionError, ReadsPosixErrorNumbers)
{
    EXPECT_EQ(SSHConnectionError::posixErrorCode(posixError(ECONNREFUSED)), ECONNREFUSED);
    EXPECT_EQ(SSHConnectionError::posixErrorCode(raised(std::system_error(EPIPE, std::system_category()))), EPIPE);
    EXPECT_EQ(SSHConnectionError::posixErrorCode(raised(NetworkError(NetworkError::Kind::InputOutput, u"x"_s, EPIPE))),
              EPIPE);
    // A connect failure gives no number even though it carries ECONNRESET, matching the mapping
    // test where its text alone decides.
    EXPECT_EQ(SSHConnectionError::posixErrorCode(connectFailure("Connection refused")), std::nullopt);
    EXPECT_EQ(SSHConnectionError::posixErrorCode(raised(std::runtime_error("x"))), std::nullopt);
    // A code from another category, such as future_errc, gives nullopt, because its value is not a
    // POSIX number.
    EXPECT_EQ(SSHConnectionError::posixErrorCode(raised(std::system_error(std::make_error_code(std::future_errc::broken_promise)))),
              std::nullopt);
}

// What servers send is kept within bounds and shown as data.
TEST(SSHConnectionError, BoundsAndWritesOutWhatServersSent)
{
    // Thirty 100-character offers, followed by one that begins with a right-to-left override
    // (U+202E). The kept list has 25 entries: the first 24 offers, each cut to 63 characters plus
    // an ellipsis, then a lone ellipsis standing for the rest, which drops the override entry.
    const QStringList offer = QStringList(30, QString(100, u'a')) << u"\u202Eevil"_s;
    const auto mismatch = SSHConnectionError::noCommonAlgorithm(Kind::NoCommonCipher, offer, {u"\x1b[1m"_s});
    const QStringList kept = mismatch.text().split(u", "_s);
    ASSERT_EQ(kept.size(), 25);
    EXPECT_EQ(kept.first(), QString(63, u'a') + u"…"_s);
    EXPECT_EQ(kept.last(), u"…"_s);
    // Control characters in the app's own list are also written in caret notation, so ESC shows as
    // the two characters ^[ rather than being passed through.
    EXPECT_TRUE(mismatch.errorDescription().endsWith(u"This app supports: ^[[1m."_s));
    // A 1000-character refusal text is cut so that text() holds 240 characters.
    EXPECT_EQ(SSHConnectionError::forwardRefused(Kind::ForwardTargetUnreachable, QString(1000, u'z')).text().size(),
              240);
    EXPECT_EQ(SSHConnectionError::forwardRefused(Kind::ForwardRefused, u"no\n\u202Eroom"_s, u"resource shortage"_s)
                  .errorDescription(),
              u"The server refused to forward the connection (resource shortage): “\u2068no^J\\u202Eroom\u2069”."_s);
    // An empty list of offered methods reads as the server offering no way to sign in.
    EXPECT_EQ(SSHConnectionError::credentialNotOffered(Kind::KeyNotOffered, {}).errorDescription(),
              u"The server does not accept a key for this account. It offers no way to sign in."_s);
    EXPECT_EQ(SSHConnectionError::moreThanCredentialRequired(Kind::MoreThanKeyRequired, u"after that, it asks for password"_s)
                  .errorDescription(),
              u"The server asks for more than a key, which this app cannot answer: after that, it asks for password."_s);
    // A peer's first line, as data.
    EXPECT_EQ(SSHConnectionError::notSpeakingSSH(Kind::NotSSHServer, u"HELLO\x1b[2J"_s).errorDescription(),
              u"The server does not speak SSH: where its SSH version line belongs, it sent “\u2068HELLO^[[2J\u2069”."_s);
    // The same 240-character cap holds for a peer's first line.
    EXPECT_EQ(SSHConnectionError::notSpeakingSSH(Kind::ClosedWithoutSSH, QString(1000, u'h')).text().size(), 240);
    EXPECT_EQ(SSHConnectionError::forwardRefused(Kind::SessionRefused, u"open\nfailed"_s, u"administratively prohibited"_s)
                  .errorDescription(),
              u"The server signed you in but refused to open a session (administratively prohibited): "
              u"“\u2068open^Jfailed\u2069”."_s);
}

// A refused credential says which, and for a key what the server offers.
TEST(SSHConnectionError, SaysWhichCredentialTheServerRefused)
{
    // A refused password points to the user name and the stored password. A refused key names its
    // type and lists the methods the server offers.
    EXPECT_EQ(SSHConnectionError(Kind::PasswordRefused).errorDescription(),
              u"The server refused the password. Check the user name and the password stored for this host."_s);
    EXPECT_EQ(SSHConnectionError::keyRefused(u"Ed25519"_s, {u"publickey"_s, u"password"_s}).errorDescription(),
              u"The server refused the Ed25519 key. Check that its public key is among the account's authorized keys "
              u"on the server. It offers: publickey, password."_s);
    // The closing hint about Ed25519 appears for this RSA key but not for the Ed25519 key above.
    EXPECT_EQ(SSHConnectionError::keyRefused(u"RSA"_s, {u"publickey"_s}).errorDescription(),
              u"The server refused the RSA key. Check that its public key is among the account's authorized keys on "
              u"the server. It offers: publickey. Some servers take only Ed25519 keys."_s);
}
