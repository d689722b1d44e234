/*
 * Tests keyboard-interactive sign-in end to end. Each case starts a KeyboardInteractivePeer that
 * asks a scripted series of question rounds, connects SSHClientConnector to it as a host with a
 * stored password, and compares the resulting error and the answers the peer recorded with what is
 * expected. The cases cover which questions get the password, how refusals that come after the
 * password was taken are classed, and rounds that libssh itself refuses. Every case uses a host
 * number of its own, so each connection reads its own keychain item.
 */
#include "secrets/KeychainSecrets.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHClientConnector.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHKeyboardInteractive.h"
#include "support/HostFixtures.h"
#include "support/HostKeyQuestions.h"
#include "support/KeyboardInteractivePeer.h"
#include "support/ScopedSecretStore.h"
#include "support/SSHConnectionErrorPrinting.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = SSHConnectionError::Kind;
using Peer = KeyboardInteractivePeer;

namespace {

// Holds a space and non-ASCII UTF-8 bytes, so the expected answers check that these exact bytes
// reach the peer.
const QByteArray password = "pass word \xc3\xa9";

// The second member is whether the answer is shown as typed: false for a hidden question.
Peer::Question hidden(QByteArray prompt)
{
    return {std::move(prompt), false};
}

// Same as hidden, but with the answer shown as typed, which the sign-in treats as more than a
// password.
Peer::Question shown(QByteArray prompt)
{
    return {std::move(prompt), true};
}

// Signs in to the peer as a host of its own with the stored password; the
// error, or none once in.
std::optional<SSHConnectionError> signInTo(const Peer &peer, uint hostNumber, HostKeyQuestions &questions)
{
    // The host points at the peer's local port, with "someone" as the user.
    Host host = testHost(hostNumber, u"Asking"_s, u"127.0.0.1"_s, u"someone"_s, peer.port());
    // The password is saved unprotected, so the sign-in asks no presence question before
    // answering.
    KeychainSecrets::save(QString::fromUtf8(password), KeychainSecrets::account(host.id, KeychainSecretKind::password),
                          false, false);
    try {
        // Each attempt gets a fresh cancellation object and no extra option; questions.handler
        // answers the host-key questions for the peer's key.
        SSHClientConnector::connect(host, std::nullopt, questions.handler(), std::make_shared<SSHCancellation>());
    } catch (const SSHConnectionError &error) {
        return error;
    }
    return std::nullopt;
}

struct SignIn
{
    std::optional<SSHConnectionError> error;
    // The answers the peer got, round by round.
    QList<QByteArrayList> answers;
};

// Signs in to a peer that asks as `script` says.
SignIn signInAsScripted(const Peer::Script &script, uint hostNumber, HostKeyQuestions &questions)
{
    // The peer lives only in this function, so its answers are copied into the result before it is
    // destroyed.
    Peer peer(script);
    // A port of 0 would mean the peer is not listening, and the sign-in below could not reach it.
    EXPECT_NE(peer.port(), 0);
    const std::optional<SSHConnectionError> error = signInTo(peer, hostNumber, questions);
    return {error, peer.answers()};
}

} // namespace

// The questions a server may ask in keyboard-interactive, and what a host
// with a stored password makes of them: the password goes to a lone hidden
// question that asks for it, once; an empty round is answered empty;
// anything else ends the sign-in with what was asked, the password unsent.
TEST(SSHKeyboardInteractive, AnswersOnlyALoneHiddenQuestionWithThePassword)
{
    // A fresh secret store for this test alone, holding the passwords that signInTo saves.
    ScopedSecretStore secrets;
    HostKeyQuestions questions;
    // 300 bytes, well past the 119 characters the expected text keeps before the ellipsis.
    const QByteArray longPrompt = QByteArray(300, 'x');
    // Every failure's description must begin with this sentence, as the loop below checks.
    const QString more = u"The server asks for more than a password, which this app cannot answer: "_s;
    // The answers field lists what the peer received in each round; an empty list means the
    // password was never sent. The last case expects the text to say 16 rounds, so it passes only
    // while maxRounds is 16.
    const struct
    {
        const char *name;
        Peer::Script script;
        QList<QByteArrayList> answers;
        std::optional<SSHConnectionError> expected;
    } cases[] = {
        {"one hidden question", {{{hidden("Password: ")}}}, {{password}}, std::nullopt},
        {"empty rounds around it", {{{}, {hidden("Password: ")}, {}}}, {{}, {password}, {}}, std::nullopt},
        {"asked as OpenSSH asks, after a message", {{{hidden("Your password expires in 3 days.\r\nsomeone@127.0.0.1's password: ")}}},
         {{password}}, std::nullopt},
        {"a lone hidden question for a code",
         {{{hidden("Verification code: ")}}},
         {},
         SSHConnectionError::moreThanCredentialRequired(Kind::MoreThanPasswordRequired,
                                                        u"it asked “\u2068Verification code: \u2069”"_s)},
        {"a lone hidden question for a one-time password, its instruction quoted",
         {{{hidden("Password: ")}}, Peer::Ending::SignedIn,
          {"Enter the 6-digit number shown in your authenticator app, not your account password."}},
         {},
         SSHConnectionError::moreThanCredentialRequired(
             Kind::MoreThanPasswordRequired,
             u"it asked “\u2068Password: \u2069”, with the instruction “\u2068Enter the 6-digit number shown in your "
             u"authenticator app, not your account password.\u2069”"_s)},
        {"a lone hidden question for a password sent to a phone",
         {{{hidden("Enter the password sent to your phone: ")}}},
         {},
         SSHConnectionError::moreThanCredentialRequired(
             Kind::MoreThanPasswordRequired, u"it asked “\u2068Enter the password sent to your phone: \u2069”"_s)},
        {"a lone hidden question for a new password",
         {{{hidden("New password: ")}}},
         {},
         SSHConnectionError::moreThanCredentialRequired(Kind::MoreThanPasswordRequired,
                                                        u"it asked “\u2068New password: \u2069”"_s)},
        {"an expired password, its long message cut at a word",
         {{{hidden("Password: ")},
           {hidden("You are required to change your password immediately (administrator enforced)\n"
                   "WARNING: Your password has expired.\nCurrent password: ")}}},
         {{password}},
         SSHConnectionError::moreThanCredentialRequired(
             Kind::MoreThanPasswordRequired,
             u"after the password, it asked “\u2068You are required to change your password immediately "
             u"(administrator enforced) WARNING: Your password… Current password: \u2069”"_s)},
        {"two questions in one round",
         {{{hidden("Password: "), hidden("Verification code: ")}}},
         {},
         SSHConnectionError::moreThanCredentialRequired(
             Kind::MoreThanPasswordRequired, u"it asked “\u2068Password: \u2069” and “\u2068Verification code: \u2069”"_s)},
        {"a question whose answer shows",
         {{{shown("Username: ")}}},
         {},
         SSHConnectionError::moreThanCredentialRequired(
             Kind::MoreThanPasswordRequired, u"it asked “\u2068Username: \u2069” (its answer shown as typed)"_s)},
        {"a second factor after the password",
         {{{hidden("Password: ")}, {hidden("Verification code: ")}}},
         {{password}},
         SSHConnectionError::moreThanCredentialRequired(
             Kind::MoreThanPasswordRequired, u"after the password, it asked “\u2068Verification code: \u2069”"_s)},
        {"a question written to deceive, and one too long",
         {{{hidden("\x1b[2J\xe2\x80\xae:edoc"), hidden(longPrompt)}}},
         {},
         SSHConnectionError::moreThanCredentialRequired(
             Kind::MoreThanPasswordRequired,
             u"it asked “\u2068^[[2J\\u202E:edoc\u2069” and “\u2068"_s + QString(119, u'x') + u"…\u2069”"_s)},
        {"a second factor by another method",
         {{{hidden("Password: ")}}, Peer::Ending::Partially},
         {{password}},
         SSHConnectionError::moreThanCredentialRequired(Kind::MoreThanPasswordRequired,
                                                        u"after that, it asks for publickey"_s)},
        {"rounds without end",
         {QList<Peer::Round>(SSHKeyboardInteractive::maxRounds + 1)},
         QList<QByteArrayList>(SSHKeyboardInteractive::maxRounds),
         SSHConnectionError::moreThanCredentialRequired(Kind::MoreThanPasswordRequired,
                                                        u"it went on asking after 16 rounds"_s)},
    };
    // Host numbers start at 1 and go up by one per case, so no two cases share a keychain item.
    uint hostNumber = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [error, answers] = signInAsScripted(c.script, hostNumber++, questions);
        EXPECT_EQ(error, c.expected);
        // Answers are checked even when the sign-in fails, which proves the password was withheld
        // from questions it should not answer.
        EXPECT_EQ(answers, c.answers);
        if (error) {
            EXPECT_TRUE(error->isPermanentFailure());
            // On a mismatch, the full description is printed for the reader.
            EXPECT_TRUE(error->errorDescription().startsWith(more)) << error->errorDescription().toStdString();
        }
    }
}

// What the server does after the password: a round without questions or
// words means it took the password, so a refusal after that is about the
// account, never the password; a refusal at once is the password's, and
// words in between are quoted as the server's.
TEST(SSHKeyboardInteractive, ARefusalAfterThePasswordWasTakenIsTheAccounts)
{
    ScopedSecretStore secrets;
    HostKeyQuestions questions;
    // One round with a single hidden question; a following empty round {} in a script stands for
    // the server taking the password.
    const Peer::Round askedForPassword{hidden("Password: ")};
    const struct
    {
        const char *name;
        Peer::Script script;
        SSHConnectionError expected;
    } cases[] = {
        {"taken, then refused", {{askedForPassword, {}}, Peer::Ending::Refused},
         SSHConnectionError(Kind::AccountRefusedAfterPassword)},
        {"refused at once", {{askedForPassword}, Peer::Ending::Refused}, SSHConnectionError(Kind::PasswordRefused)},
        {"words, then refused",
         {{askedForPassword, {}}, Peer::Ending::Refused, {{}, "Your account has expired.\n"}},
         SSHConnectionError::passwordRefused(u"Your account has expired."_s)},
    };
    // Host numbers start at 30, apart from the other tests' hosts.
    uint hostNumber = 30;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [error, answers] = signInAsScripted(c.script, hostNumber++, questions);
        EXPECT_EQ(error, c.expected);
        // value(0) yields an empty list when there was no round, so this also fails if the
        // password was never sent in the first round.
        EXPECT_EQ(answers.value(0), QByteArrayList{password});
        // This fails as well when there was no error at all, since every case here ends in a
        // refusal.
        EXPECT_TRUE(error && error->isPermanentFailure());
    }
    EXPECT_EQ(SSHConnectionError(Kind::AccountRefusedAfterPassword).errorDescription(),
              u"The server accepted the password, then refused this account: its account checks denied the sign-in. "
              u"Ask the server's administrator why this account may not sign in."_s);
}

// A round that libssh refuses (more questions than it takes, a message
// larger than it reads) ends the sign-in at once, as what the server sent
// during sign-in in libssh's words; libssh leaves such a round pending,
// which once waited out the whole connect time-out.
TEST(SSHKeyboardInteractive, ARoundTheLibraryRefusesEndsTheSignInAtOnce)
{
    ScopedSecretStore secrets;
    HostKeyQuestions questions;
    // 1000 hidden questions in a single round, more than libssh will take in one round.
    Peer::Round thousandQuestions;
    for (int index = 0; index < 1000; ++index)
        thousandQuestions.append(hidden("Code " + QByteArray::number(index) + ": "));
    const struct
    {
        const char *name;
        Peer::Script script;
        // A fragment of libssh's own error text, expected somewhere inside the error's text.
        QString libraryText;
    } cases[] = {
        {"a thousand questions", {{thousandQuestions}}, u"1000"_s},
        {"an instruction of 1 MiB", {{{}}, Peer::Ending::SignedIn, {QByteArray(1024 * 1024, 'i')}}, u"Packet len"_s},
    };
    // Host numbers start at 40.
    uint hostNumber = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [error, answers] = signInAsScripted(c.script, hostNumber++, questions);
        // ASSERT rather than EXPECT, because the lines below dereference the error.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), Kind::ServerMessageRefused) << error->errorDescription().toStdString();
        EXPECT_TRUE(error->text().contains(c.libraryText)) << error->text().toStdString();
        EXPECT_TRUE(error->errorDescription().startsWith(u"The server sent something during sign-in that the SSH "
                                                         u"library refused, so the connection was closed."_s))
            << error->errorDescription().toStdString();
        EXPECT_TRUE(error->isPermanentFailure());
        // libssh refused the round before any answer was sent, so the peer recorded none.
        EXPECT_TRUE(answers.isEmpty());
    }
}
