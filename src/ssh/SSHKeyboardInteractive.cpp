#include "ssh/SSHKeyboardInteractive.h"

#include "common/StringExtensions.h"
#include "common/VisibleText.h"
#include "ssh/SSHAuthenticationResult.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHPasswordPrompt.h"
#include "ssh/SSHSessionFailure.h"
#include "ssh/SSHSessionWait.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

using Kind = SSHConnectionError::Kind;

// Bounds for a round's questions in a message.
constexpr int maxShownQuestions = 8;
constexpr qsizetype maxQuestionLength = 120;

struct Question
{
    QString text;
    bool showsAnswer = false;
};

Question question(ssh_session session, int index)
{
    char echo = 0;
    const char *prompt = ssh_userauth_kbdint_getprompt(session, unsigned(index), &echo);
    return {QString::fromUtf8(prompt), echo != 0};
}

// A question on one line, within the bound. PAM puts its messages on lines
// before the question, so a long text keeps the question (its last line)
// and gives up the start of the messages first; nothing is cut mid-word.
QString shownQuestion(const QString &text)
{
    static const QRegularExpression lineBreaks(u"[\\r\\n]+"_s);
    QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
    const QString whole = lines.join(u' ');
    if (whole.size() <= maxQuestionLength || lines.size() < 2)
        return shortenedAtWordForDisplay(whole, maxQuestionLength);
    const QString last = shortenedAtWordForDisplay(lines.takeLast(), maxQuestionLength);
    const qsizetype room = maxQuestionLength - last.size() - 1;
    if (room < maxQuestionLength / 4)
        return last;
    return shortenedAtWordForDisplay(lines.join(u' '), room) + u' ' + last;
}

// "“Password: ” and “Code: ” (its answer shown as typed)", within bounds,
// then the round's instruction when it has one: it is often what says what
// the questions are for.
QString questionsText(ssh_session session, int count, const QString &instruction)
{
    QStringList shown;
    for (int index = 0; index < std::min(count, maxShownQuestions); ++index) {
        const Question asked = question(session, index);
        shown.append(VisibleText::quoted(shownQuestion(asked.text))
                     + (asked.showsAnswer ? u" (its answer shown as typed)"_s : QString()));
    }
    if (count > maxShownQuestions)
        shown.append(u"%1 more"_s.arg(count - maxShownQuestions));
    const QString last = shown.takeLast();
    const QString questions = shown.isEmpty() ? last : shown.join(u", "_s) + u" and "_s + last;
    if (instruction.trimmed().isEmpty())
        return questions;
    return questions + u", with the instruction "_s + VisibleText::quoted(shownQuestion(instruction));
}

bool asksForPassword(const Question &asked, const QString &instruction)
{
    return !asked.showsAnswer && SSHPasswordPrompt::asksForPassword(asked.text, instruction);
}

[[noreturn]] void askedForMore(const QString &asked)
{
    throw SSHConnectionError::moreThanCredentialRequired(Kind::MoreThanPasswordRequired, asked);
}

} // namespace

void SSHKeyboardInteractive::signIn(ssh_session session, const QByteArray &password, SSHSessionWait &wait)
{
    bool passwordGiven = false;
    // A round without questions only tells something: sshd's PAM sends an
    // account's refusal so ("Your account has expired"), then refuses. Only
    // what came after the last questions is kept.
    QString told;
    // After the password the server went on to a round without questions
    // or words: it took the password (sshd's PAM does so once the password
    // checked out), so a refusal after that is about the account.
    bool passwordTaken = false;
    for (int round = 0;; ++round) {
        // Sends the answers set for the round before, if there was one.
        const int result =
            wait.complete([session] { return ssh_userauth_kbdint(session, nullptr, nullptr); }, SSH_AUTH_AGAIN);
        if (result == SSH_AUTH_DENIED && passwordTaken && told.isEmpty())
            throw SSHConnectionError(Kind::AccountRefusedAfterPassword);
        if (result != SSH_AUTH_INFO) {
            SSHAuthenticationResult::checkPassword(session, result, told);
            return;
        }
        if (round == maxRounds)
            askedForMore(u"it went on asking after %1 rounds"_s.arg(maxRounds));
        const int count = ssh_userauth_kbdint_getnprompts(session);
        if (count < 0)
            SSHSessionFailure::raise(session);
        if (count == 0) {
            told = QString::fromUtf8(ssh_userauth_kbdint_getinstruction(session));
            passwordTaken = passwordTaken || (passwordGiven && told.isEmpty());
            continue;
        }
        told.clear();
        const QString instruction = QString::fromUtf8(ssh_userauth_kbdint_getinstruction(session));
        if (count == 1 && !passwordGiven && asksForPassword(question(session, 0), instruction)) {
            if (ssh_userauth_kbdint_setanswer(session, 0, password.constData()) < 0)
                SSHSessionFailure::raise(session);
            passwordGiven = true;
            continue;
        }
        askedForMore((passwordGiven ? u"after the password, it asked "_s : u"it asked "_s)
                     + questionsText(session, count, instruction));
    }
}
