/*
 * Checks SSHPasswordPrompt::asksForPassword, which decides from a prompt and its round's
 * instruction whether the question is for the account's own password. The table expects true for
 * plain password prompts, including user@host, realm and prefixed forms, prompts whose earlier
 * lines are only notices, and the listed translations. It expects false for one-time codes,
 * tokens, PINs, key passphrases, new, repeated or temporary passwords, and prompts that name no
 * password. An instruction or an earlier prompt line that points to a second factor turns an
 * otherwise plain "Password: " into false, as does a later line asking for a code.
 */
#include "ssh/SSHPasswordPrompt.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// What counts as a question for the account's password, and what does not:
// a stored password is typed only into the first kind. The prompt is read
// with the round's instruction.
TEST(SSHPasswordPrompt, TellsThePasswordFromOtherSecrets)
{
    const struct
    {
        QString prompt;
        bool asksForPassword;
        // This defaults to empty, so most rows test the prompt alone and only a few pair
        // "Password: " with an instruction that changes the answer.
        QString instruction = {};
    } cases[] = {
        // PAM, sshd and directory services.
        {u"Password: "_s, true},
        {u"password:"_s, true},
        {u"PASSWORD"_s, true},
        {u"alice@db-01's password: "_s, true},
        {u"alice@newton.example.org's password: "_s, true},
        {u"(alice@pin-7) Password: "_s, true},
        {u"Password for alice@EXAMPLE.ORG: "_s, true},
        {u"LDAP Password: "_s, true},
        {u"Enter your password:"_s, true},
        {u"(current) UNIX password: "_s, true},
        {u"Your password will expire in 3 days.\nPassword: "_s, true},
        {u"Last failed login: Mon\r\n\r\nPassword: \r\n"_s, true},
        {u"Password: "_s, true, u"Sign in to db-01 with your account."_s},
        // PAM's translations.
        {u"Passwort: "_s, true},
        {u"Kennwort: "_s, true},
        {u"Mot de passe : "_s, true},
        {u"Contraseña: "_s, true},
        {u"Senha: "_s, true},
        {u"Wachtwoord: "_s, true},
        {u"Hasło: "_s, true},
        {u"Пароль: "_s, true},
        {u"Κωδικός: "_s, true},
        {u"Şifre: "_s, true},
        {u"パスワード："_s, true},
        {u"密码："_s, true},
        {u"請輸入密碼："_s, true},
        {u"암호:"_s, true},
        // Second factors and other secrets.
        {u"Verification code: "_s, false},
        {u"One-time password (OATH) for `alice': "_s, false},
        {u"OTP: "_s, false},
        {u"Password + OTP: "_s, false},
        {u"Token code: "_s, false},
        {u"PIN: "_s, false},
        {u"Passcode or option (1-3): "_s, false},
        {u"Enter passphrase for key '/home/alice/.ssh/id_ed25519': "_s, false},
        {u"YubiKey for `alice': "_s, false},
        {u"Single-use password: "_s, false},
        {u"Temporary password: "_s, false},
        {u"Enter the password sent to your phone: "_s, false},
        {u"Password: "_s, false,
         u"Enter the 6-digit number shown in your authenticator app, not your account password."_s},
        {u"Password: "_s, false, u"Two-step verification"_s},
        {u"Use the code from your token\nas the first six characters.\nPassword: "_s, false},
        {u"Welcome.\nWhat is your mother's maiden name?\nPassword: "_s, false},
        {u"Einmalpasswort: "_s, false},
        {u"Mot de passe à usage unique : "_s, false},
        // A password, but not the one stored.
        {u"New password: "_s, false},
        {u"Retype new password: "_s, false},
        {u"Re-enter password: "_s, false},
        {u"Password (again): "_s, false},
        {u"Confirm password: "_s, false},
        {u"You must change your password now.\nPassword change: "_s, false},
        {u"Neues Passwort: "_s, false},
        {u"Geben Sie das neue Passwort erneut ein: "_s, false},
        {u"Nouveau mot de passe : "_s, false},
        {u"Nueva contraseña: "_s, false},
        {u"Новый пароль: "_s, false},
        {u"新しいパスワード："_s, false},
        {u"新的密码："_s, false},
        {u"再次输入密码："_s, false},
        {u"새 암호:"_s, false},
        // Nothing about a password at all.
        {u"Username: "_s, false},
        {QString(), false},
        {u"Password:\nVerification code: "_s, false},
    };
    for (const auto &c : cases) {
        // Both strings are traced so that a failing row reports its prompt and its instruction.
        // The empty QString row shows up as an empty trace.
        SCOPED_TRACE(c.prompt.toStdString());
        SCOPED_TRACE(c.instruction.toStdString());
        EXPECT_EQ(SSHPasswordPrompt::asksForPassword(c.prompt, c.instruction), c.asksForPassword);
    }
}
