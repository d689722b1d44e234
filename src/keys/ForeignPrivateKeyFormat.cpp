#include "keys/ForeignPrivateKeyFormat.h"

#include "common/TextFolding.h"

#include <QRegularExpression>
#include <QStringList>

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isBase64(const QString &text)
{
    static const QRegularExpression base64(u"\\A[A-Za-z0-9+/]+={0,2}\\z"_s);
    return base64.match(text).hasMatch();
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
    const QString trimmed = TextFolding::trimmed(text);
    if (auto armoured = ofArmoured(trimmed))
        return armoured;
    QStringList lines = trimmed.split(u'\n');
    for (QString &line : lines)
        line = line.trimmed();
    return ofPutty(lines);
}

std::optional<ForeignPrivateKeyFormat> ForeignPrivateKeyFormat::ofArmoured(const QString &text)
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
    for (const Label &label : labels) {
        const QString begin = u"-----BEGIN "_s + label.label + u"-----"_s;
        const QString end = u"-----END "_s + label.label + u"-----"_s;
        if (text.size() <= begin.size() + end.size() || !text.startsWith(begin) || !text.endsWith(end))
            continue;
        const std::optional<Body> body = bodyOf(text.sliced(begin.size(), text.size() - begin.size() - end.size()));
        if (!body)
            return std::nullopt;
        const bool isEncrypted = body->isEncrypted || label.label.startsWith(u"ENCRYPTED"_s);
        // An encrypted PKCS#8 key does not say what it holds.
        if (label.format == Format::pkcs8 && !isEncrypted) {
            QByteArray der = QByteArray::fromBase64(body->base64.toLatin1());
            const auto [type, typeName] = pkcs8KeyType(der);
            der.fill('\0');
            return ForeignPrivateKeyFormat(label.format, type, typeName, false);
        }
        return ForeignPrivateKeyFormat(label.format, label.type, label.typeName, isEncrypted);
    }
    return std::nullopt;
}

std::pair<ForeignPrivateKeyFormat::KeyType, QString> ForeignPrivateKeyFormat::pkcs8KeyType(const QByteArray &der)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    PKCS8_PRIV_KEY_INFO *info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &bytes, long(der.size()));
    if (!info)
        return {KeyType::other, {}};
    const X509_ALGOR *algorithm = nullptr;
    int nid = NID_undef;
    if (PKCS8_pkey_get0(nullptr, nullptr, nullptr, &algorithm, info) == 1) {
        const ASN1_OBJECT *object = nullptr;
        X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
        nid = OBJ_obj2nid(object);
    }
    // Frees the key decoded with it, cleared first.
    PKCS8_PRIV_KEY_INFO_free(info);
    switch (nid) {
    case NID_rsaEncryption:
        return {KeyType::rsa, u"RSA"_s};
    case NID_ED25519:
        return {KeyType::ed25519, u"Ed25519"_s};
    case NID_X9_62_id_ecPublicKey:
        return {KeyType::other, u"ECDSA"_s};
    case NID_dsa:
        return {KeyType::other, u"DSA"_s};
    default:
        return {KeyType::other, {}};
    }
}

std::optional<ForeignPrivateKeyFormat::Body> ForeignPrivateKeyFormat::bodyOf(const QString &body)
{
    QStringList lines = body.split(u'\n');
    for (QString &line : lines)
        line = line.trimmed();
    qsizetype at = 0;
    while (at < lines.size() && lines.at(at).isEmpty())
        ++at;
    // PEM's headers ("Proc-Type: 4,ENCRYPTED", "DEK-Info: ..."), each on a
    // line of its own, then an empty line.
    bool encrypted = false;
    if (at < lines.size() && lines.at(at).contains(u':')) {
        for (; at < lines.size() && !lines.at(at).isEmpty(); ++at)
            encrypted = encrypted || lines.at(at) == u"Proc-Type: 4,ENCRYPTED"_s;
    }
    // A pasted key may have lost its line breaks: the Base64 needs none.
    QString base64 = lines.sliced(at).join(QString());
    base64.remove(u' ');
    if (!isBase64(base64))
        return std::nullopt;
    return Body{encrypted, std::move(base64)};
}

std::optional<ForeignPrivateKeyFormat> ForeignPrivateKeyFormat::ofPutty(const QStringList &lines)
{
    static const QRegularExpression header(u"\\APuTTY-User-Key-File-[23]: (\\S+)\\z"_s);
    const QRegularExpressionMatch match = header.match(lines.constFirst());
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
    KeyType type = KeyType::other;
    QString shown;
    if (typeName == u"ssh-rsa"_s) {
        type = KeyType::rsa;
        shown = u"RSA"_s;
    } else if (typeName == u"ssh-ed25519"_s) {
        type = KeyType::ed25519;
        shown = u"Ed25519"_s;
    } else if (typeName.startsWith(u"ecdsa-sha2-"_s)) {
        shown = u"ECDSA"_s;
    } else if (typeName == u"ssh-dss"_s) {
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
    // A command is given only where the key it writes is read: puttygen
    // writes RSA and Ed25519 keys in the OpenSSH format, ssh-keygen -p
    // rewrites only RSA keys from PEM and PKCS#8, and a key of another type
    // would still not be read.
    if (m_format == Format::putty) {
        if (m_type != KeyType::rsa && m_type != KeyType::ed25519)
            return text;
        return text + u" Convert it with puttygen FILE -O private-openssh-new -o NEWFILE."_s;
    }
    if (m_type == KeyType::rsa)
        return text + u" Rewrite the key file in that format with ssh-keygen -p -f FILE."_s;
    if (m_type == KeyType::unknown)
        return text + u" If it is an RSA key, rewrite the key file in that format with ssh-keygen -p -f FILE."_s;
    return text;
}
