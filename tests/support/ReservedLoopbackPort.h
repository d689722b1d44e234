#pragma once

// A loopback TCP port held bound but not listening: connections to it are
// refused, and no other process can take it while this object lives.
class ReservedLoopbackPort
{
public:
    enum class Sharing {
        // No other socket binds it.
        None,
        // A server of ours that binds with SO_REUSEADDR, as sshd does,
        // listens on it while this object holds it. Between one such server
        // and the next, the port stays ours: neither a bind to port 0 nor an
        // outgoing connection of any process gets it meanwhile.
        WithReusingServer,
    };

    explicit ReservedLoopbackPort(Sharing sharing = Sharing::None);
    ~ReservedLoopbackPort();
    ReservedLoopbackPort(const ReservedLoopbackPort &) = delete;
    ReservedLoopbackPort &operator=(const ReservedLoopbackPort &) = delete;

    // 0 when no port could be bound.
    int port() const { return m_port; }
    // From now on connections to the port are taken in (the kernel
    // completes them; nobody reads them). False when that failed.
    bool startListening();

    // A port that was free a moment ago; whoever binds it next may find it
    // taken by another process and must then try another.
    static int freePort();

private:
    int m_fd;
    int m_port = 0;
};
