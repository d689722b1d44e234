#pragma once

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A wedged sound server: a Unix socket that accepts every connection, reads
// what comes and never answers. Point PULSE_SERVER at address() and every
// libpulse client waits on it until its own time-out.
class SilentSoundServer
{
public:
    // On a socket of its own, or at `socketPath` (a stopped server's, whose
    // clients then reconnect to this one), which it removes at its end.
    explicit SilentSoundServer(const QString &socketPath = {});
    // Closes the socket and every connection, and joins its thread.
    ~SilentSoundServer();
    SilentSoundServer(const SilentSoundServer &) = delete;
    SilentSoundServer &operator=(const SilentSoundServer &) = delete;

    bool isListening() const { return m_listener >= 0; }
    // "unix:<path>", for PULSE_SERVER.
    QString address() const;
    // Connections accepted so far, and those not yet closed by the client.
    int acceptedCount() const;
    int openConnectionCount() const;

private:
    void serve();

    QTemporaryDir m_dir;
    QString m_path;
    int m_listener = -1;
    // Written to end the serving thread.
    int m_stopWrite = -1;
    int m_stopRead = -1;
    mutable std::mutex m_mutex;
    std::vector<int> m_connections;
    int m_accepted = 0;
    std::thread m_thread;
};
