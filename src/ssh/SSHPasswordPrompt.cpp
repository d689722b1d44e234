#include "ssh/SSHPasswordPrompt.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// "Password" as PAM's translations and other servers put it: words of their
// own, matched whole...
const QStringList passwordWords = {
    u"password"_s, u"passwort"_s, u"kennwort"_s, u"mot de passe"_s, u"contraseña"_s, u"contrasenya"_s,
    u"senha"_s, u"parola"_s, u"parolă"_s, u"wachtwoord"_s, u"hasło"_s, u"heslo"_s, u"lösenord"_s,
    u"adgangskode"_s, u"passord"_s, u"salasana"_s, u"jelszó"_s, u"şifre"_s, u"lozinka"_s, u"geslo"_s,
    u"slaptažodis"_s, u"parole"_s, u"parool"_s, u"pasahitza"_s, u"mật khẩu"_s, u"kata sandi"_s, u"пароль"_s,
    u"парола"_s, u"лозинка"_s, u"κωδικός"_s, u"συνθηματικό"_s, u"סיסמה"_s, u"كلمة المرور"_s, u"كلمة السر"_s,
};
// ...and, in scripts written without spaces, parts of the text.
const QStringList passwordParts = {u"パスワード"_s, u"密码"_s, u"密碼"_s, u"口令"_s, u"비밀번호"_s, u"암호"_s};

// Words that make the password asked for another one than the account's:
// a new one, the same typed again, a one-time or temporary one, one sent to
// a device, or a code beside it.
const QStringList otherWords = {
    // English
    u"new"_s, u"again"_s, u"retype"_s, u"re type"_s, u"reenter"_s, u"re enter"_s, u"repeat"_s, u"confirm"_s,
    u"confirmation"_s, u"verify"_s, u"verification"_s, u"one time"_s, u"onetime"_s, u"single use"_s,
    u"singleuse"_s, u"temporary"_s, u"temp"_s, u"otp"_s, u"totp"_s, u"hotp"_s, u"token"_s, u"code"_s, u"pin"_s,
    u"passcode"_s, u"passphrase"_s, u"change"_s, u"second"_s, u"2fa"_s, u"mfa"_s, u"sms"_s, u"two factor"_s,
    u"two step"_s, u"2 step"_s, u"factor"_s, u"authenticator"_s, u"app"_s, u"digit"_s, u"digits"_s,
    u"number"_s, u"sent"_s, u"send"_s, u"phone"_s, u"mobile"_s, u"email"_s, u"e mail"_s, u"emailed"_s,
    u"text message"_s, u"device"_s, u"push"_s, u"duo"_s, u"yubikey"_s, u"security key"_s, u"challenge"_s,
    u"response"_s, u"backup"_s, u"recovery"_s,
    // German, French, Spanish, Italian, Portuguese, Dutch
    u"neu"_s, u"neue"_s, u"neues"_s, u"neuen"_s, u"erneut"_s, u"wiederholen"_s, u"wiederholung"_s,
    u"bestätigen"_s, u"bestätigung"_s, u"einmal"_s, u"einmaliges"_s, u"temporäres"_s, u"vorläufiges"_s,
    u"gesendet"_s, u"handy"_s, u"telefon"_s, u"nouveau"_s, u"nouvel"_s, u"nouvelle"_s, u"encore"_s,
    u"retapez"_s, u"confirmer"_s, u"confirmez"_s, u"temporaire"_s, u"unique"_s, u"envoyé"_s, u"téléphone"_s,
    u"nueva"_s, u"nuevo"_s, u"nuevamente"_s, u"repita"_s, u"repetir"_s, u"confirme"_s, u"confirmar"_s,
    u"temporal"_s, u"código"_s, u"enviada"_s, u"teléfono"_s, u"nuova"_s, u"nuovo"_s, u"ripeti"_s,
    u"ripetere"_s, u"conferma"_s, u"confermare"_s, u"temporanea"_s, u"codice"_s, u"nova"_s, u"novo"_s,
    u"novamente"_s, u"temporária"_s, u"nieuw"_s, u"nieuwe"_s, u"opnieuw"_s, u"herhaal"_s, u"bevestig"_s,
    u"tijdelijk"_s, u"tijdelijke"_s,
    // Polish, Russian, Ukrainian, Nordic, Finnish, Czech, Hungarian, Turkish
    u"nowe"_s, u"nowego"_s, u"ponownie"_s, u"powtórz"_s, u"kod"_s, u"новый"_s, u"новое"_s, u"нового"_s,
    u"повторите"_s, u"ещё"_s, u"еще"_s, u"подтвердите"_s, u"код"_s, u"одноразовый"_s, u"временный"_s,
    u"новий"_s, u"нове"_s, u"повторіть"_s, u"ny"_s, u"nytt"_s, u"nye"_s, u"igen"_s, u"igjen"_s,
    u"bekräfta"_s, u"bekreft"_s, u"gentag"_s, u"uusi"_s, u"uudelleen"_s, u"vahvista"_s, u"nové"_s, u"nove"_s,
    u"znovu"_s, u"potvrďte"_s, u"új"_s, u"újra"_s, u"ismét"_s, u"yeni"_s, u"tekrar"_s, u"kodu"_s,
};
const QStringList otherParts = {
    u"新"_s, u"再"_s, u"确认"_s, u"確認"_s, u"验证"_s, u"驗證"_s, u"动态"_s, u"動態"_s,
    u"ワンタイム"_s, u"コード"_s, u"새"_s, u"다시"_s, u"확인"_s,
};

QString folded(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

QStringList linesOf(const QString &text)
{
    static const QRegularExpression lineBreaks(u"[\\r\\n\\x{2028}\\x{2029}]"_s);
    QStringList lines;
    for (const QString &line : text.split(lineBreaks, Qt::SkipEmptyParts)) {
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

// A text's words, folded, with one space between and around them. Names of
// the form user@host are left out: a host called "newton" or "pin-7" says
// nothing about the question.
QString wordsOf(const QString &text)
{
    static const QRegularExpression space(u"\\s+"_s);
    QStringList kept;
    for (const QString &chunk : text.split(space, Qt::SkipEmptyParts)) {
        if (!chunk.contains(u'@'))
            kept.append(chunk);
    }
    QString words = folded(kept.join(u' '));
    for (QChar &character : words) {
        if (!character.isLetterOrNumber() && !character.isMark())
            character = u' ';
    }
    return u' ' + words.simplified() + u' ';
}

// A line that asks something itself, as a question does.
bool asks(const QString &line)
{
    return line.endsWith(u':') || line.endsWith(u'?') || line.endsWith(u'\uFF1A') || line.endsWith(u'\uFF1F');
}

bool hasWord(const QString &words, const QStringList &candidates)
{
    return std::ranges::any_of(candidates,
                               [&](const QString &word) { return words.contains(u' ' + folded(word) + u' '); });
}

bool hasPart(const QString &words, const QStringList &candidates)
{
    return std::ranges::any_of(candidates, [&](const QString &part) { return words.contains(folded(part)); });
}

} // namespace

bool SSHPasswordPrompt::asksForPassword(const QString &prompt, const QString &instruction)
{
    QStringList lines = linesOf(prompt);
    if (lines.isEmpty())
        return false;
    const QString question = wordsOf(lines.takeLast());
    if (!hasWord(question, passwordWords) && !hasPart(question, passwordParts))
        return false;
    if (std::ranges::any_of(lines, asks))
        return false;
    const QString everything = wordsOf(instruction + u'\n' + prompt);
    return !hasWord(everything, otherWords) && !hasPart(everything, otherParts);
}
