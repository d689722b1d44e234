/*
 * Wraps a non-blocking eventfd: signal adds one to its counter, making it readable, and clear
 * reads the counter back to zero.
 */
#include "ssh/PollWakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

PollWakeup::PollWakeup()
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

PollWakeup::~PollWakeup()
{
    ::close(m_fd);
}

void PollWakeup::signal()
{
    const std::uint64_t one = 1;
    // Fails only when the counter would overflow, and then it is readable.
    [[maybe_unused]] const auto written = ::write(m_fd, &one, sizeof one);
}

void PollWakeup::clear()
{
    std::uint64_t value = 0;
    // A single read resets the whole counter, however many signals came, and returns at once when
    // nothing is pending.
    [[maybe_unused]] const auto read = ::read(m_fd, &value, sizeof value);
}
