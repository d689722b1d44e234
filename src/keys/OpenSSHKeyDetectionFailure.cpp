#include "keys/OpenSSHKeyDetectionFailure.h"

#include "keys/ForeignPrivateKeyFormat.h"

using namespace Qt::StringLiterals;

OpenSSHKeyDetectionFailure::OpenSSHKeyDetectionFailure(Kind kind, std::optional<QString> typeName,
                                                       QString foreignFormat)
    : m_kind(kind)
    , m_typeName(std::move(typeName))
    , m_foreignFormat(std::move(foreignFormat))
{
}

OpenSSHKeyDetectionFailure OpenSSHKeyDetectionFailure::unreadable(const QString &text)
{
    if (const auto foreign = ForeignPrivateKeyFormat::of(text))
        return {foreignFormat, std::nullopt, foreign->description()};
    return unreadable();
}

OpenSSHKeyDetectionFailure OpenSSHKeyDetectionFailure::unreadable()
{
    return {unreadableContainer, std::nullopt};
}

OpenSSHKeyDetectionFailure OpenSSHKeyDetectionFailure::unsupported(std::optional<QString> typeName)
{
    return {unsupportedKeyType, std::move(typeName)};
}

QString OpenSSHKeyDetectionFailure::description() const
{
    if (m_kind == unreadableContainer)
        return u"The private key format is invalid or corrupted"_s;
    if (m_kind == foreignFormat)
        return m_foreignFormat;
    return u"Unsupported key type: "_s + m_typeName.value_or(u"an unsupported type"_s);
}
