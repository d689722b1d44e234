#pragma once

#include <QString>

#include <stdexcept>
#include <string>

// A request that the SFTP server refused with a status reply (no such file,
// permission denied, failure, ...), or that the SFTP layer could not carry
// out while the connection itself was still up. The text is the SSH
// library's, which quotes the server's status message, and names neither
// the file nor the folder; the subclasses' own texts do.
class SFTPError : public std::runtime_error
{
public:
    // Status codes of SFTP version 3 that callers tell apart.
    static constexpr int noSuchFile = 2;
    static constexpr int permissionDenied = 3;
    static constexpr int failure = 4;

    SFTPError(int statusCode, const std::string &text);

    // The SFTP status code, 0 when the failure carried none.
    int statusCode() const { return m_statusCode; }
    // Whether the text names the file or folder it is about.
    bool namesItsSubject() const { return m_namesItsSubject; }

protected:
    // For a text that names its file or folder.
    SFTPError(int statusCode, const QString &namingText);

private:
    int m_statusCode;
    bool m_namesItsSubject = false;
};
