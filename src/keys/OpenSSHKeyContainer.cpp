#include "keys/OpenSSHKeyContainer.h"

#include "keys/SSHWireFormat.h"
#include "common/StrictBase64.h"

namespace {

// "openssh-key-v1" and its terminating zero byte.
constexpr QByteArrayView magic("openssh-key-v1\0", 15);

} // namespace

std::optional<QByteArray> OpenSSHKeyContainer::decodeArmour(const QString &text)
{
    QString joined = text;
    joined.remove(u'\r');
    joined.remove(u'\n');
    if (!joined.startsWith(beginMarker) || !joined.endsWith(endMarker)
        || joined.size() < beginMarker.size() + endMarker.size())
        return std::nullopt;
    const QStringView body = QStringView(joined).sliced(beginMarker.size(),
                                                        joined.size() - beginMarker.size() - endMarker.size());
    const auto bytes = StrictBase64::decode(body.toUtf8());
    if (!bytes || !bytes->startsWith(magic))
        return std::nullopt;
    return bytes->sliced(magic.size());
}

std::optional<OpenSSHKeyContainer> OpenSSHKeyContainer::read(const QString &text)
{
    const auto bytes = decodeArmour(text);
    if (!bytes)
        return std::nullopt;
    qsizetype offset = 0;
    OpenSSHKeyContainer container;
    const auto cipherName = readSSHString(*bytes, offset);
    const auto kdfName = readSSHString(*bytes, offset);
    const auto kdfOptions = readSSHString(*bytes, offset);
    const auto keyCount = readSSHUInt32(*bytes, offset);
    if (!cipherName || !kdfName || !kdfOptions || keyCount != 1u)
        return std::nullopt;
    const auto publicKeyBlob = readSSHString(*bytes, offset);
    const auto privateSection = readSSHString(*bytes, offset);
    if (!publicKeyBlob || !privateSection)
        return std::nullopt;
    container.cipherName = *cipherName;
    container.kdfName = *kdfName;
    container.kdfOptions = *kdfOptions;
    container.publicKeyBlob = *publicKeyBlob;
    container.privateSection = *privateSection;
    container.hasBytesAfterKey = offset < bytes->size();
    return container;
}

std::optional<QByteArray> OpenSSHKeyContainer::publicKeyTypeName() const
{
    qsizetype offset = 0;
    return readSSHString(publicKeyBlob, offset);
}

std::optional<quint32> OpenSSHKeyContainer::bcryptRounds() const
{
    qsizetype offset = 0;
    if (!readSSHString(kdfOptions, offset))
        return std::nullopt;
    return readSSHUInt32(kdfOptions, offset);
}

QString OpenSSHKeyContainer::armouredText() const
{
    QByteArray bytes(magic.data(), magic.size());
    appendSSHString(bytes, cipherName);
    appendSSHString(bytes, kdfName);
    appendSSHString(bytes, kdfOptions);
    appendSSHUInt32(bytes, 1);
    appendSSHString(bytes, publicKeyBlob);
    appendSSHString(bytes, privateSection);
    return beginMarker.toString() + u'\n' + QString::fromLatin1(bytes.toBase64()) + u'\n' + endMarker.toString()
           + u'\n';
}
