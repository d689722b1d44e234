#include "keys/ForeignPrivateKeyFormat.h"

#include "common/TextFolding.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isBase64Line(const QString &line)
{
    static const QRegularExpression base64(u"\\A[A-Za-z0-9+/]+=*\\z"_s);
    return base64.match(line).hasMatch();
}

// "an RSA private key", "a DSA private key", "an encrypted private key".
QString withArticle(const QString &phrase)
{
    static const QStringList anFirst{u"RSA"_s, u"ECDSA"_s, u"Ed"_s, u"encrypted"_s};
    const bool takesAn = std::ranges::any_of(anFirst, [&](const QString &start) { return phrase.startsWith(start); });
    return (takesAn ? u"an "_s : u"a "_s) + phrase;
}

} // namespace

ForeignPrivateKeyFormat::ForeignPrivateKeyFormat(Format format, KeyType type, QString typeName, bool isEncrypted)
    : m_format(format)
    , m_type(type)
    , m_typeName(std::move(typeName))
    , m_isEncrypted(isEncrypted)
{
}

std::optional<ForeignPrivateKeyFormat> ForeignPrivateKeyFormat::of(const QString &text)
{
    QStringList lines = TextFolding::trimmed(text).split(u'\n');
    for (QString &line : lines)
        line = line.trimmed();
    if (lines.size() < 3)
        return std::nullopt;
    if (auto armoured = ofArmoured(lines))
        return armoured;
    return ofPutty(lines);
}

std::optional<ForeignPrivateKeyFormat> ForeignPrivateKeyFormat::ofArmoured(const QStringList &lines)
{
    struct Label
    {
        QString label;
        Format format;
        KeyType type;
        QString typeName;
    };
    static const Label labels[] = {
        {u"RSA PRIVATE KEY"_s, Format::pem, KeyType::rsa, u"RSA"_s},
        {u"EC PRIVATE KEY"_s, Format::pem, KeyType::other, u"ECDSA"_s},
        {u"DSA PRIVATE KEY"_s, Format::pem, KeyType::other, u"DSA"_s},
        {u"PRIVATE KEY"_s, Format::pkcs8, KeyType::unknown, {}},
        {u"ENCRYPTED PRIVATE KEY"_s, Format::pkcs8, KeyType::unknown, {}},
    };
    const auto label = std::ranges::find_if(labels, [&](const Label &candidate) {
        return lines.first() == u"-----BEGIN "_s + candidate.label + u"-----"_s
            && lines.last() == u"-----END "_s + candidate.label + u"-----"_s;
    });
    if (label == std::end(labels))
        return std::nullopt;
    bool encrypted = label->label.startsWith(u"ENCRYPTED"_s);
    const qsizetype end = lines.size() - 1;
    qsizetype at = 1;
    // PEM's headers ("Proc-Type: 4,ENCRYPTED", "DEK-Info: ..."), then an
    // empty line.
    if (lines.at(at).contains(u':')) {
        for (; at < end && !lines.at(at).isEmpty(); ++at)
            encrypted = encrypted || lines.at(at) == u"Proc-Type: 4,ENCRYPTED"_s;
        ++at;
    }
    if (at >= end || !std::all_of(lines.begin() + at, lines.begin() + end, isBase64Line))
        return std::nullopt;
    return ForeignPrivateKeyFormat(label->format, label->type, label->typeName, encrypted);
}

std::optional<ForeignPrivateKeyFormat> ForeignPrivateKeyFormat::ofPutty(const QStringList &lines)
{
    static const QRegularExpression header(u"\\APuTTY-User-Key-File-[23]: (\\S+)\\z"_s);
    const QRegularExpressionMatch match = header.match(lines.first());
    if (!match.hasMatch())
        return std::nullopt;
    const auto field = [&](const QString &name) -> std::optional<QString> {
        const QString start = name + u": "_s;
        const auto line = std::ranges::find_if(lines, [&](const QString &l) { return l.startsWith(start); });
        return line == lines.end() ? std::nullopt : std::optional(line->mid(start.size()));
    };
    const std::optional<QString> encryption = field(u"Encryption"_s);
    if (!encryption || !field(u"Public-Lines"_s) || !field(u"Private-Lines"_s) || !field(u"Private-MAC"_s))
        return std::nullopt;
    // The type is the file's own text: only the names known here are shown.
    const QString typeName = match.captured(1);
    KeyType type = KeyType::unknown;
    QString shown;
    if (typeName == u"ssh-rsa"_s) {
        type = KeyType::rsa;
        shown = u"RSA"_s;
    } else if (typeName == u"ssh-ed25519"_s) {
        type = KeyType::ed25519;
        shown = u"Ed25519"_s;
    } else if (typeName.startsWith(u"ecdsa-sha2-"_s)) {
        type = KeyType::other;
        shown = u"ECDSA"_s;
    } else if (typeName == u"ssh-dss"_s) {
        type = KeyType::other;
        shown = u"DSA"_s;
    }
    return ForeignPrivateKeyFormat(Format::putty, type, shown, *encryption != u"none"_s);
}

QString ForeignPrivateKeyFormat::description() const
{
    QString key = m_typeName.isEmpty() ? u"private key"_s : m_typeName + u" private key"_s;
    if (m_isEncrypted)
        key = u"encrypted "_s + key;
    const QString format = m_format == Format::pem     ? u"the PEM format"_s
                           : m_format == Format::pkcs8 ? u"the PKCS#8 format"_s
                                                       : u"PuTTY's format"_s;
    QString text = u"This is "_s + withArticle(key) + u" in "_s + format
        + u". Ottavel reads ed25519 and RSA private keys in the OpenSSH format."_s;
    // Rewritten, a key of another type would still not be read.
    if (m_type == KeyType::other)
        return text;
    if (m_format == Format::putty)
        return text + u" Convert it with puttygen FILE -O private-openssh-new -o NEWFILE."_s;
    return text + u" Rewrite the key file in that format with ssh-keygen -p -f FILE."_s;
}
