/*
 * Stores the description, UTF-8 encoded, as the exception's what() text.
 */
#include "ssh/NetworkError.h"

NetworkError::NetworkError(Kind kind, const QString &description, int errorNumber)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_errorNumber(errorNumber)
{
}
