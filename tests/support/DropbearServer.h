#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A real dropbear server for integration tests: /usr/sbin/dropbear in the
// foreground on a free loopback port, with an Ed25519 host key of its own in
// a temporary folder, and the options given (`-I 2` closes sessions idle
// for 2 seconds). Local accounts sign in with their passwords. It stops
// with the object, and with the test program; the processes of its
// sessions end as their connections close.
//
// Needs root (dropbear must be able to switch users) and dropbear-bin.
class DropbearServer
{
public:
    explicit DropbearServer(QStringList extraArguments = {});
    ~DropbearServer();
    DropbearServer(const DropbearServer &) = delete;
    DropbearServer &operator=(const DropbearServer &) = delete;

    // Makes the host key, then starts dropbear and waits until it accepts
    // connections.
    bool start();

    QString errorString() const { return m_error; }
    int port() const { return m_port; }

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QStringList m_extraArguments;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};
