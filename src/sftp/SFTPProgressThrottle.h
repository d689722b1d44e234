#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// A transfer's progress on its way to the transfer queue, on the main
// thread, passed on at most once per interval. The connection reports each
// 64 KiB piece, thousands a second on a fast link; each report passed on
// lays out the Transfers banner's and sheet's texts and bars again, and the
// reports that wait behind one frame would all be handled in one turn of the
// main thread, tens of milliseconds long. The newest report wins, and one
// that came within the interval is passed on once it is over, so the queue
// never shows less than the transfer has done for longer than that.
class SFTPProgressThrottle
{
public:
    using Apply = std::function<void(double fraction, quint64 bytes)>;

    // About as often as a person can follow a changing figure.
    static constexpr std::chrono::milliseconds interval{50};

    explicit SFTPProgressThrottle(Apply apply);
    SFTPProgressThrottle(const SFTPProgressThrottle &) = delete;
    SFTPProgressThrottle &operator=(const SFTPProgressThrottle &) = delete;

    void report(double fraction, quint64 bytes);
    // Passes on a report that still waits, now: the transfer has ended.
    void flush();

private:
    void passOn();

    Apply m_apply;
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    std::optional<std::pair<double, quint64>> m_waiting;
};
