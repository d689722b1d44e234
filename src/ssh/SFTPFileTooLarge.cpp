/*
 * Puts the byte limit into the text. For example, 1048576 gives "larger than 1048576 bytes".
 */
#include "ssh/SFTPFileTooLarge.h"

#include <string>

SFTPFileTooLarge::SFTPFileTooLarge(quint64 maximumSize)
    : std::runtime_error("The remote file is larger than " + std::to_string(maximumSize)
                         + " bytes, the most that can be read here.")
    , m_maximumSize(maximumSize)
{
}
