/*
 * One exception type for Keep Both naming failures, made only through its static factory because
 * the constructor is private. kind() tells its cases apart.
 */
#pragma once

#include <QString>

#include <stdexcept>

// The Keep Both search found every numbered name taken.
class SFTPBrowserConflictError : public std::runtime_error
{
public:
    enum class Kind {
        NoAvailableKeepBothName,
    };

    static SFTPBrowserConflictError noAvailableKeepBothName(const QString &filename);

    Kind kind() const { return m_kind; }
    QString filename() const { return m_filename; }

private:
    SFTPBrowserConflictError(Kind kind, const QString &filename);

    Kind m_kind;
    QString m_filename;
};
