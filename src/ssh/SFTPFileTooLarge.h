#pragma once

#include <QtGlobal>

#include <stdexcept>

// A remote file read into memory turned out larger than its reader allows.
// Reading stopped at the first byte beyond the limit.
class SFTPFileTooLarge : public std::runtime_error
{
public:
    explicit SFTPFileTooLarge(quint64 maximumSize);

    // The most bytes the reader took.
    quint64 maximumSize() const { return m_maximumSize; }

private:
    quint64 m_maximumSize;
};
