/*
 * Turns every failure met while connecting over SSH into one exception type and a message a person
 * can act on. Each error holds a Kind, two text slots, an optional inner error and a what() text
 * built once when it is made. The named factories bound server-sent text before they store it.
 * from() tries known lower-layer exceptions first, then a POSIX error number, then falls back to
 * Underlying with the exception's own text. The accessors, description() and the two classifiers
 * all switch on the kind to decide what each slot means, so a slot's meaning can differ from one
 * kind to another.
 */
#include "ssh/SSHConnectionError.h"

#include "common/StringExtensions.h"
#include "common/VisibleText.h"
#include "ssh/NetworkError.h"
#include "ssh/SSHClient.h"
#include "ssh/SSHClientError.h"

#include <cerrno>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

using Kind = SSHConnectionError::Kind;

// The networking layer's connection failures are told apart by the system's
// description of their cause.
SSHConnectionError fromConnectFailure(const NetworkError &error)
{
    // The text is lowercased so matching ignores case. The checks run in order, so a text holding
    // both "connection refused" and "timed out" counts as refused. Any other text, empty included,
    // falls through to HostUnreachable.
    const QString text = error.description().toLower();
    if (text.contains(u"connection refused"_s))
        return SSHConnectionError(Kind::ConnectionRefused);
    if (text.contains(u"timed out"_s) || text.contains(u"timeout"_s))
        return SSHConnectionError(Kind::TimedOut);
    if (text.contains(u"dns error"_s) || text.contains(u"nodename"_s) || text.contains(u"not known"_s))
        return SSHConnectionError(Kind::DnsFailure);
    return SSHConnectionError(Kind::HostUnreachable);
}

// Only these errno values get a kind. Any other value gives nullopt, so from() falls back to an
// Underlying error that carries the exception's own text.
std::optional<SSHConnectionError> fromPosixCode(int code)
{
    // EPIPE and ENOTCONN share ConnectionClosed, and the four network and host errors share
    // HostUnreachable.
    switch (code) {
    case EPIPE:
    case ENOTCONN:
        return SSHConnectionError(Kind::ConnectionClosed);
    case ECONNRESET:
        return SSHConnectionError(Kind::ConnectionReset);
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return SSHConnectionError(Kind::HostUnreachable);
    case ETIMEDOUT:
        return SSHConnectionError(Kind::TimedOut);
    case ECONNREFUSED:
        return SSHConnectionError(Kind::ConnectionRefused);
    default:
        return std::nullopt;
    }
}

// Rethrowing lets the catch clauses pick by dynamic type. An SSHConnectionError comes back as a
// copy of itself, and any type not named here is swallowed, giving nullopt.
std::optional<SSHConnectionError> fromKnownLowerLayer(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SSHConnectionError &mapped) {
        return mapped;
    } catch (const SSHClientError &) {
        // Its one kind: a channel the server did not open.
        return SSHConnectionError::underlying(u"SSH channel could not be created."_s);
    } catch (const NetworkError &network) {
        // The switch has no default, so a kind it does not list goes on to the nullopt at the end.
        switch (network.kind()) {
        case NetworkError::Kind::UnresolvedHostName:
            return SSHConnectionError(Kind::DnsFailure);
        case NetworkError::Kind::UnsupportedAddressType:
            return SSHConnectionError::underlying(u"Unsupported address type."_s);
        case NetworkError::Kind::ConnectFailed:
            return fromConnectFailure(network);
        case NetworkError::Kind::InputOutput:
            // An I/O failure gets no kind here, so from() can go on to read its errno through
            // posixErrorCode().
            break;
        }
    } catch (...) {
    }
    return std::nullopt;
}

// Gives the what() text of any std::exception, read as UTF-8, and fixed text for anything thrown
// that is not a std::exception.
QString ownDescription(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"Unknown error"_s;
    }
}

// Bounds for text that a server sent: one reason, one algorithm name, and
// how many names of an offer are kept.
constexpr qsizetype maxServerTextLength = 240;
// A sign-in banner may hold a few lines of a message.
constexpr qsizetype maxBannerLength = 400;
// Cuts each algorithm or method name in an offer list before the list itself is bounded.
constexpr qsizetype maxAlgorithmNameLength = 64;
// An offer longer than this keeps its first 24 names and ends in the ellipsis.
constexpr qsizetype maxOfferedNames = 24;

// Cuts a single piece of server text to 240 characters for display.
QString boundedServerText(const QString &text)
{
    return shortenedForDisplay(text, maxServerTextLength);
}

// A banner of several lines as one line of plain text within the bound: its
// line breaks and runs of white space become one space, its other control
// characters go.
QString bannerLine(const QString &banner)
{
    // Reserving the full input size avoids regrowth, since the kept text is never longer than the
    // banner.
    QString kept;
    kept.reserve(banner.size());
    for (const QChar c : banner) {
        // White space is kept even where it is a control character, such as a newline, so that
        // simplified() can turn it into a single space.
        if (c.isSpace() || !isControlCharacter(c))
            kept.append(c);
    }
    // simplified() trims the ends and folds each run of white space into one space; "a\n\n  b"
    // becomes "a b" before the word-boundary cut to 400.
    return shortenedAtWordForDisplay(kept.simplified(), maxBannerLength);
}

// The names as one bounded list; a longer list ends in "…".
QString boundedList(const QStringList &names)
{
    QStringList kept;
    // names.first() takes at most 24 names. With 30 names, 24 are kept, each cut to 64 characters.
    // An empty list yields an empty string.
    for (const QString &name : names.first(std::min(names.size(), maxOfferedNames)))
        kept.append(shortenedForDisplay(name, maxAlgorithmNameLength));
    // The marker is added only when names were dropped, so a list of exactly 24 names has none.
    if (names.size() > maxOfferedNames)
        kept.append(u"\u2026"_s);
    return kept.join(u", "_s);
}

// Only the four algorithm-mismatch kinds reach this. The default branch serves NoCommonMAC.
QString algorithmSort(Kind kind)
{
    switch (kind) {
    case Kind::NoCommonKeyExchange:
        return u"key exchange method"_s;
    case Kind::NoCommonHostKeyType:
        return u"host key type"_s;
    case Kind::NoCommonCipher:
        return u"cipher"_s;
    default:
        return u"message authentication code (MAC)"_s;
    }
}

// Both offers are made visible when the message is built, not when the error is made, so the
// stored slots keep the bounded lists as they were joined.
QString noCommonAlgorithmText(Kind kind, const QString &serverOffer, const QString &clientOffer)
{
    return u"The server and this app have no %1 in common, so they cannot talk securely. The server offers: %2. "
           u"This app supports: %3."_s.arg(algorithmSort(kind), VisibleText::visible(serverOffer),
                                           VisibleText::visible(clientOffer));
}

// These four kinds decide whether clientOffer() exposes the second slot and what the mismatch
// message says.
bool isAlgorithmMismatch(Kind kind)
{
    return kind == Kind::NoCommonKeyExchange || kind == Kind::NoCommonHostKeyType || kind == Kind::NoCommonCipher
        || kind == Kind::NoCommonMAC;
}

// The kinds whose first payload text() gives.
bool carriesText(Kind kind)
{
    // Kinds left out, such as HostKeyMismatch, the jump-host kinds and ShellEnded, still fill the
    // first slot, but text() returns empty for them.
    switch (kind) {
    case Kind::InvalidPrivateKey:
    case Kind::UnsupportedKeyType:
    case Kind::Underlying:
    case Kind::ForwardingProhibited:
    case Kind::ForwardTargetUnreachable:
    case Kind::ForwardRefused:
    case Kind::ForwardNotAnswered:
    case Kind::PasswordNotOffered:
    case Kind::KeyNotOffered:
    case Kind::MoreThanPasswordRequired:
    case Kind::MoreThanKeyRequired:
    case Kind::KeyRefused:
    case Kind::NotSSHServer:
    case Kind::ClosedWithoutSSH:
    case Kind::SessionRefused:
    case Kind::DisconnectedByServer:
    case Kind::ClosedDuringSignIn:
    case Kind::PasswordRefused:
    case Kind::ServerMessageRefused:
    case Kind::ClosedWhileOpeningSession:
    case Kind::SFTPReplyRefused:
    case Kind::SFTPServiceEnded:
    case Kind::SFTPServiceSentText:
        return true;
    default:
        return isAlgorithmMismatch(kind);
    }
}

QString offeredMethodsText(const QString &methods)
{
    // An empty offer list joins to an empty string, so a server that offers no method lands here.
    if (methods.isEmpty())
        return u"It offers no way to sign in."_s;
    return u"It offers: "_s + VisibleText::visible(methods) + u"."_s;
}

QString keyRefusedText(const QString &keyType, const QString &methods)
{
    // keyType is inserted as given, while the methods text goes through VisibleText in
    // offeredMethodsText().
    QString text = u"The server refused the "_s + keyType
        + u" key. Check that its public key is among the account's authorized keys on the server. "_s
        + offeredMethodsText(methods);
    // The comparison is exact and case-sensitive, so only the spelling "Ed25519" drops the extra
    // hint.
    if (keyType != u"Ed25519"_s)
        text += u" Some servers take only Ed25519 keys."_s;
    return text;
}

QString notSSHServerText(const QString &firstLine)
{
    // An empty first line means nothing was captured, so the message leaves out the quote.
    if (firstLine.isEmpty())
        return u"The server did not answer as an SSH server."_s;
    return u"The server does not speak SSH: where its SSH version line belongs, it sent "_s
        + VisibleText::quoted(firstLine) + u"."_s;
}

QString disconnectedText(const QString &reason)
{
    // No trailing full stop is added in either branch, so a caller may append more text.
    if (reason.isEmpty())
        return u"The server ended the connection"_s;
    return u"The server ended the connection: "_s + VisibleText::quoted(reason);
}

QString closedDuringSignInText(const QString &reason, const QString &notice)
{
    // A stated reason wins. The sign-in notice is shown only when the server gave no reason.
    if (!reason.isEmpty())
        return u"The server ended the connection during sign-in. It said: "_s + VisibleText::quoted(reason);
    QString text = u"The server ended the connection during sign-in without giving a reason. It may refuse this "
                   u"account, or the time it allows for signing in ran out."_s;
    if (!notice.isEmpty())
        text += u" Its sign-in notice read: "_s + VisibleText::quoted(notice);
    return text;
}

// The host a failure belongs to, whose record is the one to fix: `jumpHost`
// names the jump host, empty for the host itself (`ownWords`).
QString hostNamed(const QString &ownWords, const QString &jumpHost)
{
    // For a jump host named "bastion", this yields "jump host " followed by the quoted name, so
    // advice points at the jump host's record instead of the current one.
    return jumpHost.isEmpty() ? ownWords : u"jump host "_s + VisibleText::quoted(jumpHost);
}

// When the server sent its own message, that message replaces the generic advice, and the jump
// host is not named.
QString passwordRefusedText(const QString &serverMessage, const QString &jumpHost)
{
    // With no server message, the advice names the host whose stored password should be checked,
    // or the jump host when one is given.
    if (serverMessage.isEmpty())
        return u"The server refused the password. Check the user name and the password stored for "_s
            + hostNamed(u"this host"_s, jumpHost) + u"."_s;
    return u"The server refused the sign-in. It said: "_s + VisibleText::quoted(serverMessage);
}

// The phrase returned here is stored in the second slot of ServerMessageRefused and read back
// after "The server sent something".
QString stageText(SSHConnectionError::Stage stage)
{
    switch (stage) {
    case SSHConnectionError::Stage::KeyExchange:
        return u"during the key exchange"_s;
    case SSHConnectionError::Stage::SignIn:
        return u"during sign-in"_s;
    case SSHConnectionError::Stage::Session:
        return u"while the session ran"_s;
    }
    // Reached only for a Stage value outside the three listed, which yields an empty phrase.
    return {};
}

QString closedWhileOpeningSessionText(const QString &reason)
{
    // A reason, when present, is appended after the fixed explanation instead of replacing it.
    QString text = u"The server signed you in, then closed the connection while opening the session. This is a "
                   u"problem with the server's set-up (its log says what, a chroot folder it may not use, say)."_s;
    if (!reason.isEmpty())
        text += u" It said: "_s + VisibleText::quoted(reason);
    return text;
}

// The status is kept as its number, empty for none.
QString shellEndedText(const QString &exitStatus)
{
    // No status and status 0 read the same. shellEnded(3) gives "The shell ended with status 3".
    if (exitStatus.isEmpty() || exitStatus == u"0"_s)
        return u"The shell ended"_s;
    return u"The shell ended with status "_s + exitStatus;
}

QString jumpHostChainedText(const QString &targetHost, const QString &jumpHost)
{
    // The target host is quoted twice: once to describe the chain and once in the advice on which
    // record to edit.
    return VisibleText::quoted(targetHost) + u" goes through jump host "_s + VisibleText::quoted(jumpHost)
        + u", which goes through a jump host of its own. Ottavel connects through one jump host only and never "
          u"skips one, so it did not connect. Edit "_s
        + VisibleText::quoted(targetHost) + u" and choose a jump host that connects directly."_s;
}

// A jump host's pin is the one to forget, so the advice names it.
QString hostKeyMismatchText(const QString &expected, const QString &presented, const QString &jumpHost)
{
    // The same jump-host name picks both the server the key belongs to and the record whose
    // trusted key is to be forgotten.
    const QString toEdit = hostNamed(u"the host"_s, jumpHost);
    return u"The host key for "_s + hostNamed(u"this server"_s, jumpHost)
        + u" has CHANGED. This could mean the server was reinstalled — or that someone is intercepting the "
          u"connection.\n\nTrusted fingerprint:\n"_s
        + expected + u"\n\nPresented fingerprint:\n"_s + presented
        + u"\n\nConnection refused. If you know this change is legitimate, edit "_s + toEdit
        + u" and tap \"Forget Trusted Host Key\", then reconnect."_s;
}

} // namespace

// Delegates with both slots empty and no inner error, for kinds whose message needs no payload.
SSHConnectionError::SSHConnectionError(Kind kind)
    : SSHConnectionError(kind, {}, {}, nullptr)
{
}

// m_what is built from errorDescription(), which reads the kind, both slots and the inner error,
// so those must be set before it. what() therefore never names a jump host in its advice.
SSHConnectionError::SSHConnectionError(Kind kind, QString first, QString second,
                                       std::shared_ptr<const SSHConnectionError> wrapped)
    : m_kind(kind)
    , m_first(std::move(first))
    , m_second(std::move(second))
    , m_wrapped(std::move(wrapped))
    , m_what(errorDescription().toStdString())
{
}

// The reason is stored as given, with no length bound.
SSHConnectionError SSHConnectionError::invalidPrivateKey(const QString &reason)
{
    return SSHConnectionError(Kind::InvalidPrivateKey, reason, {}, nullptr);
}

SSHConnectionError SSHConnectionError::unsupportedKeyType(const QString &typeName)
{
    // The type name is cut to the server-text bound before it is stored.
    return SSHConnectionError(Kind::UnsupportedKeyType, boundedServerText(typeName), {}, nullptr);
}

// The expected fingerprint goes in the first slot and the presented one in the second. Only
// HostKeyMismatch exposes them through the fingerprint accessors.
SSHConnectionError SSHConnectionError::hostKeyMismatch(const QString &expected, const QString &presented)
{
    return SSHConnectionError(Kind::HostKeyMismatch, expected, presented, nullptr);
}

SSHConnectionError SSHConnectionError::jumpHostConnectionFailed(const QString &jumpHost,
                                                                const SSHConnectionError &error)
{
    // The inner error is copied into shared, const storage, so copies of the outer error share it.
    // Its description is later rendered with the jump host's name, so its advice names the jump
    // host.
    return SSHConnectionError(Kind::JumpHostConnectionFailed, jumpHost, {},
                              std::make_shared<const SSHConnectionError>(error));
}

SSHConnectionError SSHConnectionError::proxyTargetConnectionFailed(const QString &targetHost,
                                                                   const QString &jumpHost,
                                                                   const SSHConnectionError &error)
{
    // The target goes in the first slot and the jump host in the second. The inner error belongs
    // to the target, so it is rendered without a jump-host name.
    return SSHConnectionError(Kind::ProxyTargetConnectionFailed, targetHost, jumpHost,
                              std::make_shared<const SSHConnectionError>(error));
}

SSHConnectionError SSHConnectionError::jumpHostChained(const QString &targetHost, const QString &jumpHost)
{
    // Same slot order as proxyTargetConnectionFailed, which jumpHostName() and targetHostName()
    // rely on, but with no inner error.
    return SSHConnectionError(Kind::JumpHostChained, targetHost, jumpHost, nullptr);
}

// A whitespace-only text is replaced too, since trimmed() leaves it empty. The text that is kept
// is stored untrimmed.
SSHConnectionError SSHConnectionError::underlying(const QString &text)
{
    // A person is always told some reason, also where the lower layer failed
    // without a word (libssh sets no text for some of its failures).
    return SSHConnectionError(Kind::Underlying,
                              text.trimmed().isEmpty() ? u"the SSH library gave no reason."_s : text, {}, nullptr);
}

// The kind chooses which algorithm sort the message names. The server list is stored in the first
// slot and the client list in the second, where clientOffer() reads it for the mismatch kinds.
SSHConnectionError SSHConnectionError::noCommonAlgorithm(Kind kind, const QStringList &serverOffer,
                                                         const QStringList &clientOffer)
{
    return SSHConnectionError(kind, boundedList(serverOffer), boundedList(clientOffer), nullptr);
}

// Only the server's text is bounded. The reason name is stored as given and read back by
// refusalReason() for ForwardRefused and SessionRefused.
SSHConnectionError SSHConnectionError::forwardRefused(Kind kind, const QString &serverText,
                                                      const QString &reasonName)
{
    return SSHConnectionError(kind, boundedServerText(serverText), reasonName, nullptr);
}

SSHConnectionError SSHConnectionError::forwardNotAnswered(const QString &destination)
{
    // The destination is stored as given and made visible only when the message is built.
    return SSHConnectionError(Kind::ForwardNotAnswered, destination, {}, nullptr);
}

SSHConnectionError SSHConnectionError::credentialNotOffered(Kind kind, const QStringList &offeredMethods)
{
    // The kind is expected to be PasswordNotOffered or KeyNotOffered. Both render the stored list
    // through offeredMethodsText().
    return SSHConnectionError(kind, boundedList(offeredMethods), {}, nullptr);
}

SSHConnectionError SSHConnectionError::moreThanCredentialRequired(Kind kind, const QString &asked)
{
    // The text of what the server asked for is stored unbounded and inserted into the message as
    // given.
    return SSHConnectionError(kind, asked, {}, nullptr);
}

SSHConnectionError SSHConnectionError::keyRefused(const QString &keyType, const QStringList &offeredMethods)
{
    // The method list goes in the first slot and the key type in the second, so text() returns the
    // methods, and description() passes the slots to keyRefusedText in swapped order.
    return SSHConnectionError(Kind::KeyRefused, boundedList(offeredMethods), keyType, nullptr);
}

SSHConnectionError SSHConnectionError::notSpeakingSSH(Kind kind, const QString &firstLine)
{
    // Serves both NotSSHServer and ClosedWithoutSSH, each of which renders the bounded first line
    // from the first slot.
    return SSHConnectionError(kind, boundedServerText(firstLine), {}, nullptr);
}

SSHConnectionError SSHConnectionError::disconnectedByServer(const QString &reason)
{
    return SSHConnectionError(Kind::DisconnectedByServer, boundedServerText(reason), {}, nullptr);
}

SSHConnectionError SSHConnectionError::closedDuringSignIn(const QString &reason, const QString &notice)
{
    // Both texts are folded into single bounded lines. notice() returns the second slot only for
    // this kind.
    return SSHConnectionError(Kind::ClosedDuringSignIn, bannerLine(reason), bannerLine(notice), nullptr);
}

SSHConnectionError SSHConnectionError::passwordRefused(const QString &serverMessage)
{
    return SSHConnectionError(Kind::PasswordRefused, bannerLine(serverMessage), {}, nullptr);
}

SSHConnectionError SSHConnectionError::shellEnded(std::optional<int> exitStatus)
{
    // A missing status becomes an empty string, which shellEndedText() treats the same as status
    // 0.
    return SSHConnectionError(Kind::ShellEnded, exitStatus ? QString::number(*exitStatus) : QString(), {}, nullptr);
}

SSHConnectionError SSHConnectionError::serverMessageRefused(Stage stage, const QString &libraryText)
{
    // The stage is turned into its phrase at construction, so the error keeps the phrase and not
    // the Stage value.
    return SSHConnectionError(Kind::ServerMessageRefused, boundedServerText(libraryText), stageText(stage), nullptr);
}

SSHConnectionError SSHConnectionError::closedWhileOpeningSession(const QString &reason)
{
    return SSHConnectionError(Kind::ClosedWhileOpeningSession, boundedServerText(reason), {}, nullptr);
}

SSHConnectionError SSHConnectionError::sftpReplyRefused(const QString &what)
{
    // The description of what was sent is stored as given and inserted unquoted into the message.
    return SSHConnectionError(Kind::SFTPReplyRefused, what, {}, nullptr);
}

SSHConnectionError SSHConnectionError::sftpServiceEnded(const QString &notice)
{
    // The notice becomes one bounded line. An empty notice picks the shorter message in
    // description().
    return SSHConnectionError(Kind::SFTPServiceEnded, bannerLine(notice), {}, nullptr);
}

SSHConnectionError SSHConnectionError::sftpServiceSentText(const QString &firstLine)
{
    // The first line is bounded but keeps its line content, and it is quoted when the message is
    // built.
    return SSHConnectionError(Kind::SFTPServiceSentText, boundedServerText(firstLine), {}, nullptr);
}

// The order matters. A NetworkError of kind InputOutput carrying ECONNRESET gets no kind from the
// first step, so the second step maps it to ConnectionReset. An errno with no mapping ends as
// Underlying with the exception's own text.
SSHConnectionError SSHConnectionError::from(const std::exception_ptr &error)
{
    if (auto mapped = fromKnownLowerLayer(error))
        return *mapped;
    if (const auto code = posixErrorCode(error)) {
        if (auto mapped = fromPosixCode(*code))
            return *mapped;
    }
    return underlying(ownDescription(error));
}

// Unlike from(), nothing is mapped to a kind. A foreign exception is described by its own what()
// text.
QString SSHConnectionError::userFacingMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SSHConnectionError &mapped) {
        return mapped.errorDescription();
    } catch (...) {
        return ownDescription(error);
    }
}

// Only the generic and system categories are trusted to hold errno values, so any other category,
// or any other exception type, gives nullopt.
std::optional<int> SSHConnectionError::posixErrorCode(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NetworkError &network) {
        // Other NetworkError kinds carry no errno here and fall through to nullopt.
        if (network.kind() == NetworkError::Kind::InputOutput)
            return network.errorNumber();
    } catch (const std::system_error &system) {
        const auto &category = system.code().category();
        if (category == std::generic_category() || category == std::system_category())
            return system.code().value();
    } catch (...) {
    }
    return std::nullopt;
}

// The first slot serves many kinds with different meanings, so it is exposed only for the kinds
// carriesText() lists.
QString SSHConnectionError::text() const
{
    return carriesText(m_kind) ? m_first : QString();
}

QString SSHConnectionError::clientOffer() const
{
    // For the mismatch kinds the second slot holds the client's bounded offer list. For other
    // kinds it is empty.
    return isAlgorithmMismatch(m_kind) ? m_second : QString();
}

QString SSHConnectionError::notice() const
{
    return m_kind == Kind::ClosedDuringSignIn ? m_second : QString();
}

QString SSHConnectionError::refusalReason() const
{
    // Only these two kinds keep a reason name in the second slot. ForwardingProhibited and
    // ForwardTargetUnreachable leave it empty.
    return m_kind == Kind::ForwardRefused || m_kind == Kind::SessionRefused ? m_second : QString();
}

QString SSHConnectionError::expectedFingerprint() const
{
    return m_kind == Kind::HostKeyMismatch ? m_first : QString();
}

QString SSHConnectionError::presentedFingerprint() const
{
    // Reads the second slot only for a host-key mismatch, where it holds the presented
    // fingerprint.
    return m_kind == Kind::HostKeyMismatch ? m_second : QString();
}

QString SSHConnectionError::jumpHostName() const
{
    // The jump host's name sits in the first slot for JumpHostConnectionFailed but in the second
    // slot for the other two kinds, following the factories' argument order.
    switch (m_kind) {
    case Kind::JumpHostConnectionFailed:
        return m_first;
    case Kind::ProxyTargetConnectionFailed:
    case Kind::JumpHostChained:
        return m_second;
    default:
        return {};
    }
}

QString SSHConnectionError::targetHostName() const
{
    // For these two kinds the target host is in the first slot. For every other kind the result is
    // empty.
    return m_kind == Kind::ProxyTargetConnectionFailed || m_kind == Kind::JumpHostChained ? m_first : QString();
}

QString SSHConnectionError::errorDescription() const
{
    // Renders with no jump-host name, so the advice names the current host itself.
    return description({});
}

// jumpHost is non-empty when a JumpHostConnectionFailed renders its inner error. Only the
// credential, key, host-key and password cases use it to name the record to edit.
QString SSHConnectionError::description(const QString &jumpHost) const
{
    switch (m_kind) {
    case Kind::InvalidPrivateKey:
        return u"Could not parse the private key: "_s + m_first;
    case Kind::UnsupportedKeyType:
        return u"Ottavel does not sign in with "_s + VisibleText::quoted(m_first)
            + u" keys, the type of the key stored for "_s + hostNamed(u"this host"_s, jumpHost)
            + u". It signs in with ed25519 and RSA OpenSSH private keys: edit "_s
            + hostNamed(u"the host"_s, jumpHost) + u" and choose one."_s;
    case Kind::HostKeyMismatch:
        return hostKeyMismatchText(m_first, m_second, jumpHost);
    case Kind::JumpHostConnectionFailed:
        return u"Couldn't connect to jump host "_s + VisibleText::quoted(m_first) + u".\n\n"_s
            + m_wrapped->description(m_first);
    case Kind::ProxyTargetConnectionFailed:
        return u"Connected to jump host "_s + VisibleText::quoted(m_second)
            + u", but couldn't connect to target host "_s + VisibleText::quoted(m_first) + u" through it.\n\n"_s
            + m_wrapped->errorDescription();
    case Kind::Underlying:
        // libssh's text may carry what the server sent.
        return u"The connection failed: "_s + VisibleText::visible(m_first);
    case Kind::MissingCredential:
        return u"No stored password or key was found for "_s + hostNamed(u"this host"_s, jumpHost) + u"."_s;
    case Kind::SavedKeyMissing:
        return u"The saved SSH key "_s + hostNamed(u"this host"_s, jumpHost)
            + u" signs in with is no longer stored: it was deleted from SSH Keys. Edit "_s
            + hostNamed(u"the host"_s, jumpHost) + u" and choose another key or a password."_s;
    case Kind::PassphraseRequired:
        return u"This private key is encrypted. Edit "_s + hostNamed(u"the host"_s, jumpHost)
            + u" and enter its passphrase."_s;
    case Kind::IncorrectPassphrase:
        return u"The key passphrase is incorrect. Edit "_s + hostNamed(u"the host"_s, jumpHost) + u" and correct it."_s;
    case Kind::AuthenticationFailed:
        return u"Authentication failed. The server rejected your credentials — check the username and "
               u"password/key for "_s
            + hostNamed(u"this host"_s, jumpHost) + u"."_s;
    case Kind::ConnectionRefused:
        return u"Connection refused. Nothing is listening on that host and port — check the hostname, port, "
               u"and that the SSH server is running."_s;
    case Kind::HostUnreachable:
        return u"Host unreachable. Check the hostname/IP and that the device is on the network (or your "
               u"Tailnet is up)."_s;
    case Kind::TimedOut:
        return u"Connection timed out. The host didn't respond — it may be offline, firewalled, or the "
               u"address is wrong."_s;
    case Kind::DnsFailure:
        return u"Couldn't resolve that hostname. Check the spelling, or use the IP / MagicDNS name directly."_s;
    case Kind::NotConnected:
        return u"The SSH session is not connected."_s;
    case Kind::ConnectionClosed:
        return u"The server closed the connection."_s;
    case Kind::ConnectionReset:
        return u"The server reset the connection."_s;
    case Kind::HostKeyRejected:
        return u"The server's host key was not trusted, so the connection was refused."_s;
    case Kind::JumpHostMissing:
        return u"This host is set to use a jump host that no longer exists. Edit the host and choose a valid "
               u"Jump Host."_s;
    case Kind::JumpHostIsItself:
        return u"This host is set to use itself as its jump host. Edit the host and choose another Jump Host, or "
               u"none."_s;
    case Kind::JumpHostChained:
        return jumpHostChainedText(m_first, m_second);
    case Kind::NotSSHServer:
        return notSSHServerText(m_first);
    case Kind::ServerSpeaksOnlySSH1:
        return u"The server speaks only the old SSH-1 protocol, which is not supported."_s;
    case Kind::AnsweredTooSlowly:
        // The count of SSHClient::timeout fills %1 and is presented as seconds. The same value is
        // used by the other timeout messages below.
        return u"Connection timed out. The host answered, but too slowly to finish connecting within %1 seconds "
               u"— it or the network may be overloaded."_s.arg(SSHClient::timeout.count());
    case Kind::SFTPServiceDidNotAnswer:
        return u"Connection timed out. The host answered, but its SFTP service didn't answer within %1 seconds "
               u"— it may be stuck or misconfigured."_s.arg(SSHClient::timeout.count());
    case Kind::SFTPServiceStoppedAnswering:
        return u"The server's SFTP service stopped answering for %1 seconds, so the connection was closed."_s.arg(
            SSHClient::timeout.count());
    case Kind::SFTPServiceEnded:
        // An empty notice gets the message without the "It said" part.
        if (m_first.isEmpty())
            return u"The server's SFTP service ended and closed its channel."_s;
        return u"The server's SFTP service ended and closed its channel. It said: "_s + VisibleText::quoted(m_first);
    case Kind::SFTPServiceSentText:
        return u"The server's SFTP service answered with text instead of SFTP: "_s + VisibleText::quoted(m_first)
            + u". Something on the server (the account's login shell, or a command it forces) prints it where "
              u"SFTP belongs."_s;
    case Kind::SFTPConnectionClosed:
        return u"The server closed the SFTP connection."_s;
    case Kind::SFTPReplyRefused:
        return u"The server's SFTP service sent "_s + m_first
            + u", which SFTP does not allow, so the connection was closed."_s;
    case Kind::PresenceCheckCancelled:
        return u"Local authentication was cancelled, so the password or key stored for this host was not read."_s;
    case Kind::ClosedByServer:
        return u"The server closed the connection before the SSH handshake was done. It may be busy, or refuse "
               u"connections from this address."_s;
    case Kind::ClosedDuringSignIn:
        return closedDuringSignInText(m_first, m_second);
    case Kind::SentNoVersion:
        return u"Connection timed out. The host accepted the connection but sent no SSH version within %1 seconds "
               u"— its SSH server may be stuck or overloaded, or another service may be listening on that "
               u"port."_s.arg(SSHClient::timeout.count());
    case Kind::NoCommonKeyExchange:
    case Kind::NoCommonHostKeyType:
    case Kind::NoCommonCipher:
    case Kind::NoCommonMAC:
        return noCommonAlgorithmText(m_kind, m_first, m_second);
    case Kind::ForwardingProhibited:
        return u"The server refused to forward the connection: it does not allow forwarding there "
               u"(administratively prohibited: "_s + VisibleText::quoted(m_first) + u")."_s;
    case Kind::ForwardTargetUnreachable:
        return u"The server could not connect to the destination: "_s + VisibleText::quoted(m_first) + u"."_s;
    case Kind::ForwardRefused:
        return u"The server refused to forward the connection ("_s + m_second + u"): "_s
            + VisibleText::quoted(m_first) + u"."_s;
    case Kind::ForwardNotAnswered:
        // Two arguments fill %1 and %2 in one call: the visible destination and the timeout count
        // as text.
        return u"The server did not open the connection to %1 within %2 seconds. Nothing may answer there, or "
               u"the server may have stopped answering."_s.arg(VisibleText::visible(m_first),
                                                          QString::number(SSHClient::timeout.count()));
    case Kind::PasswordNotOffered:
        return u"The server does not accept a password for this account. "_s + offeredMethodsText(m_first);
    case Kind::KeyNotOffered:
        return u"The server does not accept a key for this account. "_s + offeredMethodsText(m_first);
    case Kind::MoreThanPasswordRequired:
        return u"The server asks for more than a password, which this app cannot answer: "_s + m_first + u"."_s;
    case Kind::MoreThanKeyRequired:
        return u"The server asks for more than a key, which this app cannot answer: "_s + m_first + u"."_s;
    case Kind::PasswordRefused:
        return passwordRefusedText(m_first, jumpHost);
    case Kind::KeyRefused:
        // The key type is in the second slot and the methods in the first, matching the keyRefused
        // factory.
        return keyRefusedText(m_second, m_first);
    case Kind::KeyringLocked:
        return u"The system keyring is locked, so the password or key stored for this host could not be read. "
               u"Unlock it, then connect again: give the keyring's password when the desktop asks for it, or "
               u"unlock the keyring in the desktop's passwords app (such as Passwords and Keys)."_s;
    case Kind::KeyringUnreadable:
        return u"The system keyring could not be read, so the password or key stored for this host is out of "
               u"reach. Check that the keyring service is running, then connect again."_s;
    case Kind::ClosedWithoutSSH:
        return u"The server closed the connection before its SSH version line. It sent: "_s
            + VisibleText::quoted(m_first) + u"."_s;
    case Kind::SessionRefused:
        return u"The server signed you in but refused to open a session ("_s + m_second + u"): "_s
            + VisibleText::quoted(m_first) + u"."_s;
    case Kind::SFTPServiceMissing:
        return u"The server offers no SFTP service: it refused to start one for this account."_s;
    case Kind::DisconnectedByServer:
        return disconnectedText(m_first);
    case Kind::ShellEnded:
        return shellEndedText(m_first);
    case Kind::ClosedWhileIdle:
        return u"The server keeps closing this session while it is idle."_s;
    case Kind::ClosedWhileAwaitingTrust:
        return u"The server ended the connection while its host key waited for your answer: servers allow only a "
               u"short time to sign in. Connect again to be asked anew."_s;
    case Kind::ServerMessageRefused:
        // The second slot holds the stage phrase from stageText(), so the result reads like "sent
        // something during sign-in".
        return u"The server sent something "_s + m_second
            + u" that the SSH library refused, so the connection was closed. The library said: "_s
            + VisibleText::quoted(m_first);
    case Kind::ClosedWhileOpeningSession:
        return closedWhileOpeningSessionText(m_first);
    case Kind::AccountRefusedAfterPassword:
        return u"The server accepted the password, then refused this account: its account checks denied the "
               u"sign-in. Ask the server's administrator why this account may not sign in."_s;
    }
    // Reached only for a Kind value that no case lists, which yields an empty description.
    return {};
}

bool SSHConnectionError::isConnectionLost() const
{
    // Reports whether the failure means the connection dropped or never came up. A kind can be
    // both lost and permanent, as DisconnectedByServer is.
    switch (m_kind) {
    case Kind::ConnectionRefused:
    case Kind::HostUnreachable:
    case Kind::TimedOut:
    case Kind::AnsweredTooSlowly:
    case Kind::SFTPServiceDidNotAnswer:
    case Kind::SFTPServiceStoppedAnswering:
    case Kind::SFTPServiceEnded:
    case Kind::SFTPConnectionClosed:
    case Kind::SFTPReplyRefused:
    case Kind::NotConnected:
    case Kind::ConnectionClosed:
    case Kind::ConnectionReset:
    case Kind::ClosedByServer:
    case Kind::ClosedDuringSignIn:
    case Kind::SentNoVersion:
    case Kind::ClosedWithoutSSH:
    case Kind::DisconnectedByServer:
    case Kind::ClosedWhileAwaitingTrust:
    case Kind::ServerMessageRefused:
    case Kind::ClosedWhileOpeningSession:
        return true;
    case Kind::Underlying: {
        // With no kind to go by, the library's text is searched in lowercase. Any text containing
        // "closed", such as "Socket closed", counts as lost.
        const QString lower = m_first.toLower();
        return lower.contains(u"broken pipe"_s) || lower.contains(u"connection reset"_s)
            || lower.contains(u"not connected"_s) || lower.contains(u"closed"_s);
    }
    case Kind::JumpHostConnectionFailed:
    case Kind::ProxyTargetConnectionFailed:
        // The jump-host kinds are classified by the inner error, which their factories always
        // supply.
        return m_wrapped->isConnectionLost();
    default:
        return false;
    }
}

bool SSHConnectionError::isPermanentFailure() const
{
    // Lists the kinds for which trying again without a change by the person or the server is
    // expected to fail the same way. Underlying and the plain network failures are absent, so they
    // count as not permanent.
    switch (m_kind) {
    case Kind::InvalidPrivateKey:
    case Kind::UnsupportedKeyType:
    case Kind::HostKeyMismatch:
    case Kind::MissingCredential:
    case Kind::SavedKeyMissing:
    case Kind::PassphraseRequired:
    case Kind::IncorrectPassphrase:
    case Kind::AuthenticationFailed:
    case Kind::HostKeyRejected:
    case Kind::JumpHostMissing:
    case Kind::JumpHostIsItself:
    case Kind::JumpHostChained:
    case Kind::NotSSHServer:
    case Kind::ServerSpeaksOnlySSH1:
    case Kind::PresenceCheckCancelled:
    case Kind::NoCommonKeyExchange:
    case Kind::NoCommonHostKeyType:
    case Kind::NoCommonCipher:
    case Kind::NoCommonMAC:
    case Kind::ForwardingProhibited:
    case Kind::SessionRefused:
    case Kind::PasswordNotOffered:
    case Kind::KeyNotOffered:
    case Kind::MoreThanPasswordRequired:
    case Kind::MoreThanKeyRequired:
    case Kind::PasswordRefused:
    case Kind::KeyRefused:
    case Kind::KeyringLocked:
    case Kind::SFTPServiceMissing:
    case Kind::SFTPServiceSentText:
    case Kind::DisconnectedByServer:
    case Kind::ShellEnded:
    case Kind::ClosedWhileIdle:
    // Only the person can answer the question that a new attempt asks.
    case Kind::ClosedWhileAwaitingTrust:
    // The server's own fault, which it would repeat.
    case Kind::ServerMessageRefused:
    case Kind::ClosedWhileOpeningSession:
    case Kind::AccountRefusedAfterPassword:
        return true;
    case Kind::JumpHostConnectionFailed:
    case Kind::ProxyTargetConnectionFailed:
        // The outer jump-host kinds take their answer from the failure they wrap, so a wrapped
        // KeyRefused is permanent and a wrapped TimedOut is not.
        return m_wrapped->isPermanentFailure();
    default:
        return false;
    }
}

const char *SSHConnectionError::what() const noexcept
{
    // The pointer refers to text built once in the constructor, so it stays the same for the life
    // of the object.
    return m_what.c_str();
}

bool SSHConnectionError::operator==(const SSHConnectionError &other) const
{
    // The slots are compared as stored text. The cached what() text is left out, since it follows
    // from the fields compared here.
    if (m_kind != other.m_kind || m_first != other.m_first || m_second != other.m_second)
        return false;
    // If either side has no inner error, they are equal only when both have none.
    if (!m_wrapped || !other.m_wrapped)
        return m_wrapped == other.m_wrapped;
    // Two separately made inner errors with the same content compare equal, because the comparison
    // recurses into the inner errors instead of comparing pointers.
    return *m_wrapped == *other.m_wrapped;
}
