#pragma once

#include <QByteArray>

// A TCP client socket connected to 127.0.0.1, closed when it goes out of
// scope; reads and writes give up after a while instead of hanging a test.
class LoopbackClient
{
public:
    explicit LoopbackClient(int port);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient &) = delete;
    LoopbackClient &operator=(const LoopbackClient &) = delete;

    bool isConnected() const { return m_connected; }
    int fd() const { return m_fd; }
    bool send(const QByteArray &bytes);
    void finishSending();
    // Everything until the end of the input (or a time-out).
    QByteArray readAll();

    // Sends the bytes to the port while reading the answer, then ends the
    // input; the answer until its end.
    static QByteArray echoThrough(int port, const QByteArray &bytes);
    static bool isListening(int port);

private:
    int m_fd;
    bool m_connected = false;
};
