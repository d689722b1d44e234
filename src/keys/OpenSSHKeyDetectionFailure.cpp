#include "keys/OpenSSHKeyDetectionFailure.h"

using namespace Qt::StringLiterals;

OpenSSHKeyDetectionFailure::OpenSSHKeyDetectionFailure(Kind kind, std::optional<QString> typeName)
    : m_kind(kind)
    , m_typeName(std::move(typeName))
{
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
    return u"Unsupported key type: "_s + m_typeName.value_or(u"an unsupported type"_s);
}
