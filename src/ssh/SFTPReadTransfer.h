#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>
#include <optional>

class SFTPRemoteFile;
class SFTPWorker;

// Reads a whole remote file in pieces of at most 65,536 bytes, one request
// at a time, handing each piece to a sink. Only an empty read ends it: a
// short piece is followed by a read at the new offset, and reading goes on
// past the expected size.
//
// With a maximum size, a file that proves longer fails with
// SFTPFileTooLarge: no more than the maximum and one byte are ever asked
// for, so a file that never ends (a device, a growing log) is not read on.
//
// Progress, when a progress function is given: offset / expected size
// (capped at 1.0) after each piece when the expected size is known and not
// 0, and 1.0 at the end in every case.
class SFTPReadTransfer
{
public:
    static constexpr qsizetype pieceSize = 65536;

    using Progress = std::function<void(double fraction)>;
    // Takes one piece; throws on a local failure.
    using Sink = std::function<void(QByteArrayView piece)>;

    SFTPReadTransfer(QByteArray remotePath, std::optional<quint64> maximumSize, std::optional<quint64> expectedSize,
                     Progress progress, Sink sink);
    ~SFTPReadTransfer();

    // Opens the file on the first step; then each step reads one piece.
    // True once the end was reached and reported. Remote requests run under
    // the lost-connection rule; checkCancelled throws once the caller gave up.
    bool step(SFTPWorker &worker, const std::function<void()> &checkCancelled);

private:
    // The length of the next read request.
    qsizetype nextReadLength() const;

    QByteArray m_remotePath;
    std::optional<quint64> m_maximumSize;
    std::optional<quint64> m_expectedSize;
    Progress m_progress;
    Sink m_sink;
    std::unique_ptr<SFTPRemoteFile> m_file;
    quint64 m_offset = 0;
};
