// The two ends of the traffic that bench/tunnel_bench.sh sends through a
// forward, each in a process of its own, so that the bench's own reading
// and writing share no process (and no allocator or scheduler turn) with
// the forward it measures. Plain POSIX, no Qt.
//
//   ottavel_bench_traffic serve BYTES
//       Listens on three free 127.0.0.1 ports and prints them as one line,
//       "PORTS <sink> <source> <echo>". The sink reads
//       a connection to its end and then ends its own side; the source
//       sends BYTES and closes; the echo sends back what it reads. Serves
//       until its standard input ends.
//   ottavel_bench_traffic upload PORT BYTES
//       Sends BYTES to a sink and waits until it has all of them.
//   ottavel_bench_traffic download PORT BYTES
//       Reads from a source to its end and checks that BYTES came.
//   ottavel_bench_traffic pingpong PORT MESSAGES
//       Sends 64-byte messages one at a time to an echo, each after the
//       last one came back.
//
// The clients print the nanoseconds from connecting to the last byte (for
// pingpong, per message). Every read and write moves up to 1 MiB at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t ioSize = 1024 * 1024;
constexpr std::size_t messageSize = 64;

// 1 MiB of random bytes, sent over and over: nothing on the way compresses.
const std::vector<char> &payload()
{
    static const std::vector<char> bytes = [] {
        std::vector<char> random(ioSize);
        std::mt19937 generator(42);
        for (char &byte : random)
            byte = char(generator());
        return random;
    }();
    return bytes;
}

bool sendAll(int socket, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool sendBytes(int socket, std::uint64_t count)
{
    const std::vector<char> &bytes = payload();
    for (std::uint64_t left = count; left > 0;) {
        const std::size_t piece = std::size_t(std::min<std::uint64_t>(left, bytes.size()));
        if (!sendAll(socket, bytes.data(), piece))
            return false;
        left -= piece;
    }
    return true;
}

// Reads to the end of the input; the count read.
std::uint64_t readToEnd(int socket)
{
    std::vector<char> buffer(ioSize);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t count = ::recv(socket, buffer.data(), buffer.size(), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return total;
        total += std::uint64_t(count);
    }
}

void noDelay(int socket)
{
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int listenOnFreePort(int &port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    port = ntohs(address.sin_port);
    return listener;
}

int connectTo(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket < 0 || ::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return -1;
    noDelay(socket);
    return socket;
}

void serveSink(int socket)
{
    readToEnd(socket);
    ::shutdown(socket, SHUT_WR);
}

void serveEcho(int socket)
{
    std::vector<char> buffer(ioSize);
    for (ssize_t count; (count = ::recv(socket, buffer.data(), buffer.size(), 0)) > 0;) {
        if (!sendAll(socket, buffer.data(), std::size_t(count)))
            return;
    }
    ::shutdown(socket, SHUT_WR);
}

// Accepts on the three listeners until standard input ends; each
// connection is served on a thread of its own.
int serve(std::uint64_t bytes)
{
    int ports[3] = {};
    int listeners[3];
    for (int i = 0; i < 3; ++i) {
        listeners[i] = listenOnFreePort(ports[i]);
        if (listeners[i] < 0)
            return 1;
    }
    std::printf("PORTS %d %d %d\n", ports[0], ports[1], ports[2]);
    std::fflush(stdout);
    std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
    for (const int listener : listeners)
        fds.push_back({listener, POLLIN, 0});
    for (;;) {
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0 && errno != EINTR)
            return 1;
        char ignored[256];
        if (fds[0].revents && ::read(STDIN_FILENO, ignored, sizeof ignored) <= 0)
            return 0;
        for (int i = 0; i < 3; ++i) {
            if (!fds[std::size_t(i) + 1].revents)
                continue;
            const int socket = ::accept4(listeners[i], nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0)
                continue;
            noDelay(socket);
            std::thread([i, socket, bytes] {
                if (i == 0)
                    serveSink(socket);
                else if (i == 1)
                    sendBytes(socket, bytes);
                else
                    serveEcho(socket);
                ::close(socket);
            }).detach();
        }
    }
}

using Clock = std::chrono::steady_clock;

long long nanosecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

int upload(int port, std::uint64_t bytes)
{
    const auto start = Clock::now();
    const int socket = connectTo(port);
    if (socket < 0 || !sendBytes(socket, bytes))
        return 1;
    ::shutdown(socket, SHUT_WR);
    // The sink ends its side once it has read everything.
    readToEnd(socket);
    std::printf("%lld\n", nanosecondsSince(start));
    return 0;
}

int download(int port, std::uint64_t bytes)
{
    const auto start = Clock::now();
    const int socket = connectTo(port);
    if (socket < 0)
        return 1;
    const std::uint64_t received = readToEnd(socket);
    const long long elapsed = nanosecondsSince(start);
    if (received != bytes) {
        std::fprintf(stderr, "received %llu of %llu bytes\n", (unsigned long long)received,
                     (unsigned long long)bytes);
        return 1;
    }
    std::printf("%lld\n", elapsed);
    return 0;
}

int pingpong(int port, std::uint64_t messages)
{
    const int socket = connectTo(port);
    if (socket < 0 || messages == 0)
        return 1;
    char message[messageSize];
    std::memset(message, 'm', sizeof message);
    const auto start = Clock::now();
    for (std::uint64_t i = 0; i < messages; ++i) {
        if (!sendAll(socket, message, sizeof message))
            return 1;
        char answer[messageSize];
        for (std::size_t got = 0; got < sizeof answer;) {
            const ssize_t count = ::recv(socket, answer + got, sizeof answer - got, 0);
            if (count <= 0)
                return 1;
            got += std::size_t(count);
        }
    }
    std::printf("%lld\n", nanosecondsSince(start) / (long long)messages);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const auto number = [&](int index) { return argc > index ? std::strtoull(argv[index], nullptr, 10) : 0; };
    if (mode == "serve" && argc == 3)
        return serve(number(2));
    if (mode == "upload" && argc == 4)
        return upload(int(number(2)), number(3));
    if (mode == "download" && argc == 4)
        return download(int(number(2)), number(3));
    if (mode == "pingpong" && argc == 4)
        return pingpong(int(number(2)), number(3));
    std::fprintf(stderr, "usage: %s serve BYTES | upload PORT BYTES | download PORT BYTES | pingpong PORT MESSAGES\n",
                 argv[0]);
    return 2;
}
