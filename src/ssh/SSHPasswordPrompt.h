#pragma once

#include <QString>

// Whether a keyboard-interactive question asks for the account's password,
// the one secret a host with a password holds. Only such a question is given
// the stored password; a code, a PIN, a passphrase, a new, temporary or
// one-time password, a confirmation, or a password sent to a phone is never
// answered with it, whatever the server hopes.
//
// The question is the prompt's last line (PAM puts its messages before it):
// it must name the password in a word of its own ("Password:",
// "user@host's password:", "Passwort:", "LDAP Password:", "密码：").
// The prompt and the round's instruction are read together: nothing in them
// may make that password another one ("New password:", "Single-use
// password:", "Password + OTP:", an instruction about an authenticator's
// number), and none of the lines before the question may ask something
// itself (end in a colon or a question mark). A question in doubt is not one.
namespace SSHPasswordPrompt {

bool asksForPassword(const QString &prompt, const QString &instruction);

} // namespace SSHPasswordPrompt
