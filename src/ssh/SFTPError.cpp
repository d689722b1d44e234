/*
 * Keeps the status code with the text; only the QString constructor marks the text as naming its
 * subject.
 */
#include "ssh/SFTPError.h"

SFTPError::SFTPError(int statusCode, const std::string &text)
    : std::runtime_error(text)
    , m_statusCode(statusCode)
{
}

SFTPError::SFTPError(int statusCode, const QString &namingText)
    : std::runtime_error(namingText.toStdString())
    , m_statusCode(statusCode)
    , m_namesItsSubject(true)
{
}
