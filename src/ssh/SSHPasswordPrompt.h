#pragma once

#include <QString>

// Whether a keyboard-interactive question asks for the account's password,
// the one secret a host with a password holds. Only such a question is given
// the stored password; a code, a PIN, a passphrase, a new password or a
// confirmation is never answered with it, whatever the server hopes.
//
// The question is its last line (PAM puts messages before it): it must name
// the password in a word of its own ("Password:", "user@host's password:",
// "Passwort:", "LDAP Password:", "密码："), and nothing in it may qualify that
// password as another one ("New password:", "One-time password:",
// "Password (again):", "Password + OTP:"). A question in doubt is not one.
namespace SSHPasswordPrompt {

bool asksForPassword(const QString &prompt);

} // namespace SSHPasswordPrompt
