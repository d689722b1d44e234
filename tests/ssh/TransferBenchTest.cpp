// Not tests: the SFTP benchmarks that bench/sftp_bench.sh runs. They are
// disabled, so ctest never runs them; they print rates and ratios against
// OpenSSH's own sftp measured against the same sshd in the same rounds, and
// assert none.
#include "ssh/SFTPConnection.h"
#include "ssh/SFTPRemoteFile.h"
#include "support/BenchPeer.h"
#include "support/DelayRelay.h"
#include "support/FileDigest.h"
#include "support/FutureOutcome.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The round trip of the relayed runs: 25 ms each way.
constexpr std::chrono::milliseconds relayDelay{25};
// Set-up samples whose median is subtracted from OpenSSH's times.
constexpr int setUpSamples = 5;

struct SftpComparisons
{
    BenchComparison download;
    BenchComparison upload;
};

// Downloads `remote` and uploads `local` with our connection to `host` and
// with OpenSSH's sftp to `port`, both through the same path, once each, in
// the order of `round` (see inTurns), and adds the rates to `figures`.
// Every timer stops once the remote file is closed (our futures finish
// after the close; sftp's batch ends after it). OpenSSH's connection set-up
// is taken out; a side whose transfer failed, or whose copy differs from
// `source` (what `remote` and `local` hold) in size or content, has no rate
// in the round.
void measureSftp(BenchPeer &peer, const Host &host, int port, const QString &remote, const QString &local,
                 const FileDigest &source, int round, SftpComparisons &figures)
{
    const qsizetype size = source.size;
    const QString ourDownload = peer.files.filePath(u"ours.bin"_s);
    const QString ourUpload = peer.files.filePath(u"ours-up.bin"_s);
    const QString theirDownload = peer.files.filePath(u"theirs.bin"_s);
    const QString theirUpload = peer.files.filePath(u"theirs-up.bin"_s);
    const double failed = std::numeric_limits<double>::quiet_NaN();
    double oursDown = failed;
    double oursUp = failed;
    double theirsDown = failed;
    double theirsUp = failed;
    // A transfer that failed has no time: its end came early.
    const auto timed = [round](const QElapsedTimer &timer, bool succeeded, const char *what) {
        EXPECT_TRUE(succeeded) << "Ottavel's " << what << " failed in round " << round + 1;
        return succeeded ? seconds(timer) : std::numeric_limits<double>::quiet_NaN();
    };
    const auto ours = [&] {
        SFTPConnection connection(host, std::nullopt, peer.questions.handler());
        if (!awaitFuture(connection.connect()).succeeded()) {
            ADD_FAILURE() << "Ottavel's SFTP connection failed in round " << round + 1;
            return;
        }
        QElapsedTimer timer;
        timer.start();
        const QFuture<void> download = connection.downloadFile(
            QFile::encodeName(remote), QUrl::fromLocalFile(ourDownload), quint64(size), [](double, quint64) {});
        oursDown = timed(timer, awaitFuture(download, 600000).succeeded(), "download");
        timer.start();
        const QFuture<void> upload =
            connection.uploadFile(local, QFile::encodeName(ourUpload), SFTPWriteMode::Replace, [](double) {});
        oursUp = timed(timer, awaitFuture(upload, 600000).succeeded(), "upload");
    };
    const auto theirs = [&] {
        BenchSamples setUps;
        for (int i = 0; i < setUpSamples; ++i) {
            const double setUp = peer.timeSftpBatch(u"pwd\n"_s, port);
            if (std::isnan(setUp))
                return;
            setUps.add(setUp);
        }
        theirsDown = peer.timeSftpBatch(u"get "_s + remote + u' ' + theirDownload + u'\n', port) - setUps.median();
        theirsUp = peer.timeSftpBatch(u"put "_s + local + u' ' + theirUpload + u'\n', port) - setUps.median();
    };
    inTurns(round, ours, theirs);
    // Checked after both sides ran, outside every timer.
    oursDown = checkedCopyFigure(oursDown, ourDownload, source, "Ottavel's download", round);
    oursUp = checkedCopyFigure(oursUp, ourUpload, source, "Ottavel's upload", round);
    theirsDown = checkedCopyFigure(theirsDown, theirDownload, source, "OpenSSH's sftp get", round);
    theirsUp = checkedCopyFigure(theirsUp, theirUpload, source, "OpenSSH's sftp put", round);
    figures.download.add(mebibytesPerSecond(size, oursDown), mebibytesPerSecond(size, theirsDown));
    figures.upload.add(mebibytesPerSecond(size, oursUp), mebibytesPerSecond(size, theirsUp));
    for (const QString &copy : {ourDownload, ourUpload, theirDownload, theirUpload})
        QFile::remove(copy);
}

// Rounds of measureSftp, printed under `title`.
void compareSftp(BenchPeer &peer, const Host &host, int port, const QString &file, const std::string &title)
{
    const int rounds = benchRounds();
    SftpComparisons figures;
    const FileDigest source = FileDigest::of(file);
    ASSERT_GT(source.size, 0) << "the file to transfer could not be read";
    for (int round = 0; round < rounds; ++round)
        measureSftp(peer, host, port, file, file, source, round, figures);
    printBenchTitle(title, rounds);
    figures.download.print("download", "MiB/s");
    figures.upload.print("upload  ", "MiB/s");
}

void benchSftpAgainst(BenchPeer &peer)
{
    ASSERT_TRUE(peer.start()) << peer.errorString().toStdString();
    const qsizetype size = benchBytes();
    // The same file serves as the remote file to get and the local file to
    // put: the server is on this machine.
    const QString file = peer.randomFile(u"loopback.bin"_s, size);
    ASSERT_FALSE(file.isEmpty());
    compareSftp(peer, peer.host, peer.sshd.port(), file, std::to_string(size / (1024 * 1024)) + " MiB on loopback");
    QFile::remove(file);

    DelayRelay relay(peer.sshd.port(), relayDelay);
    ASSERT_NE(relay.port(), 0) << "the delay relay could not listen";
    Host relayed = peer.host;
    relayed.port = relay.port();
    // A short file ends while OpenSSH's sftp still widens its window of
    // requests; a long one shows both in their steady state.
    for (const auto &[mebibytes, stage] : {std::pair{32, "short: a transfer's start weighs"},
                                           std::pair{128, "long: steady state"}}) {
        const qsizetype relayedSize = qsizetype(mebibytes) * 1024 * 1024;
        const QString relayedFile = peer.randomFile(u"relayed.bin"_s, relayedSize);
        ASSERT_FALSE(relayedFile.isEmpty());
        compareSftp(peer, relayed, relay.port(), relayedFile,
                    std::to_string(mebibytes) + " MiB through a relay of " + std::to_string(relayDelay.count())
                        + " ms each way (50 ms round trip; " + stage + ")");
        QFile::remove(relayedFile);
    }
}

} // namespace

TEST(SFTPBench, DISABLED_DownloadAndUploadAgainstOpenSSHSftp)
{
    std::cout << "SFTP transfers, this connection with " << SFTPRemoteFile::requestsInFlight
              << " requests of 64 KiB in flight; OpenSSH sftp through the same path, its connection set-up "
                 "(median of "
              << setUpSamples << " each round) subtracted; MiB/s (higher is better)\n";
    {
        BenchPeer peer;
        benchSftpAgainst(peer);
    }
    // Where the server allows one channel, the transfers share the one that
    // listings use; OpenSSH's sftp always uses one.
    std::cout << "A server that allows one channel per connection (MaxSessions 1)\n";
    BenchPeer oneChannel({u"MaxSessions 1"_s});
    benchSftpAgainst(oneChannel);
}
