#pragma once

#include <exception>

// Thrown inside an SFTP operation when its caller cancelled the future; the
// operation cleans up and its future ends cancelled, with no error.
class SFTPCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "The SFTP operation was cancelled."; }
};
