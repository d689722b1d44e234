#pragma once

#include "voice/WhisperModelFile.h"

#include <QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

// Downloads whisper.cpp model files over HTTPS into one folder (created
// 0700) and hands only verified files on: whisper.cpp's loader ends the
// process on a malformed file. Use on the main thread.
//
// Transfers are shared by the whole app: asking for a file whose transfer
// is under way joins it, so one file is requested once. A file already
// installed is checked against its digest first (off the main thread) and
// fetched again when it does not match; the app may not have made it (a
// person can place a model there), so it is kept aside as
// "<name>.unreadable-<UTC time>", never deleted, and a failed download says
// so.
class WhisperModelDownloader
{
public:
    // Called on the main thread; 0 while the size is unknown.
    using ProgressHandler = std::function<void(double fraction)>;

    static constexpr std::chrono::milliseconds defaultStallTimeout{30000};

    // Files are fetched from `baseUrl` with the file name appended, trusting
    // the system's certificate authorities and `extraCaCertificates`; a
    // transfer that receives nothing for `stallTimeout` fails.
    explicit WhisperModelDownloader(QUrl baseUrl, QList<QSslCertificate> extraCaCertificates = {},
                                    QString folder = defaultFolder(),
                                    std::chrono::milliseconds stallTimeout = defaultStallTimeout);

    // The data folder's "whisper-models".
    static QString defaultFolder();
    QString folder() const { return m_folder; }

    // The installed file's path; throws WhisperModelError, also when a
    // refused file at the name could not be moved aside.
    QCoro::Task<QString> download(WhisperModelFile file, ProgressHandler progress = {});

private:
    QUrl m_baseUrl;
    QList<QSslCertificate> m_extraCaCertificates;
    QString m_folder;
    std::chrono::milliseconds m_stallTimeout;
};
