#pragma once

// A loopback TCP port held bound but not listening: connections to it are
// refused, and no other process can take it while this object lives.
class ReservedLoopbackPort
{
public:
    ReservedLoopbackPort();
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
