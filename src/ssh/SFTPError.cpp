#include "ssh/SFTPError.h"

SFTPError::SFTPError(int statusCode, const std::string &text)
    : std::runtime_error(text)
    , m_statusCode(statusCode)
{
}
