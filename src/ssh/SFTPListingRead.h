#pragma once

#include "ssh/SFTPListing.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

class SFTPSession;
class SFTPWorker;

// Lists a remote folder a batch of names at a time, so that other requests
// of the connection run between the batches and a cancel is seen after each
// name. The names are read by our codec (SFTPSession::readNames), exactly
// as sent. The folder is the server's canonical form of the path asked for;
// "." and ".." are left out; the listing stops at its bounds (see
// SFTPListing) and is sorted for display at the end.
class SFTPListingRead
{
public:
    explicit SFTPListingRead(QByteArray path);
    // Closes the folder when the listing did not end (worker thread).
    ~SFTPListingRead();
    SFTPListingRead(const SFTPListingRead &) = delete;
    SFTPListingRead &operator=(const SFTPListingRead &) = delete;

    // Opens the folder on the first step, then reads a batch of names per
    // step; true once the listing is complete. Remote requests run under the
    // lost-connection rule; checkCancelled throws once the caller gave up.
    bool step(SFTPWorker &worker, const std::function<void()> &checkCancelled);
    // The listing, once complete.
    SFTPListing takeListing() { return std::move(m_listing); }

private:
    bool readBatch(const std::function<void()> &checkCancelled);
    void closeFolder();

    QByteArray m_path;
    std::shared_ptr<SFTPSession> m_session;
    // The open folder's handle.
    std::optional<QByteArray> m_folder;
    SFTPListing m_listing;
};
