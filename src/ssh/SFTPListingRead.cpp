#include "ssh/SFTPListingRead.h"

#include "ssh/SFTPFolderPathTooLong.h"
#include "ssh/SFTPSession.h"
#include "ssh/SFTPWorker.h"

namespace {

// Names read per step: a few of the server's replies (OpenSSH's server
// sends about a hundred names in each), and no more replies than a server
// sending a name at a time would take for them.
constexpr int namesPerStep = 1000;
constexpr int repliesPerStep = namesPerStep;

} // namespace

SFTPListingRead::SFTPListingRead(QByteArray path)
    : m_path(std::move(path))
{
}

SFTPListingRead::~SFTPListingRead()
{
    closeFolder();
}

bool SFTPListingRead::step(SFTPWorker &worker, const std::function<void()> &checkCancelled)
{
    if (!m_session) {
        SFTPFolderPathTooLong::check(m_path);
        const auto session = worker.ensureConnected();
        worker.underLostConnectionRule(session, [&] {
            // Entry paths are built on the canonical folder, not the caller's path.
            QByteArray folder = session->realPath(m_path);
            SFTPFolderPathTooLong::check(folder);
            m_folder = session->openFolder(folder);
            m_listing = SFTPListing(std::move(folder));
        });
        m_session = session;
    }
    return worker.underLostConnectionRule(m_session, [&] { return readBatch(checkCancelled); });
}

bool SFTPListingRead::readBatch(const std::function<void()> &checkCancelled)
{
    const qsizetype before = m_listing.size();
    for (int reply = 0; reply < repliesPerStep && m_listing.size() - before < namesPerStep; ++reply) {
        checkCancelled();
        if (!m_session->readNames(*m_folder, m_listing, checkCancelled)) {
            closeFolder();
            m_listing.sortForDisplay();
            return true;
        }
    }
    return false;
}

void SFTPListingRead::closeFolder()
{
    if (m_folder)
        m_session->closeFolder(*std::exchange(m_folder, std::nullopt));
}
