/*
 * Decides from the data folder's InstanceLock whether this start is the first or a later one. The
 * first start, holding the lock, listens on the folder's InstanceChannel. A later start uses
 * handOver to ask the running app over that channel to show its window, and reports what happened
 * on stderr. The constructor takes the lock and starts listening, so it comes before the other
 * calls. showWindowOnRequest ties the channel's request to the engine's root windows.
 */
#include "app/RunningInstance.h"

#include "common/VisibleText.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// How long a second start waits for the running app to answer.
constexpr auto answerPatience = 5s;

QString tr(const char *text)
{
    return QCoreApplication::translate("RunningInstance", text);
}

// Written out on one line of a terminal, hidden characters and all.
QString shownFolder(const QString &folder)
{
    return u'\u201C' + VisibleText::visible(folder) + u'\u201D';
}

void say(const QString &line)
{
    // The line is encoded with toLocal8Bit for the terminal, and the newline is added here, so
    // callers pass one line without it.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

void bringToFront(QWindow &window)
{
    // Only the minimized flag is cleared, so a maximized or full-screen state is kept before
    // showing, raising and asking for focus.
    window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.requestActivate();
}

} // namespace

RunningInstance::RunningInstance(const QString &dataFolder)
    : m_dataFolder(dataFolder)
    , m_lock(dataFolder)
    , m_channel(dataFolder)
{
    switch (m_lock.state()) {
    case InstanceLock::State::held:
        // A failed listen does not stop the run: the app works, and only later starts can't reach
        // it.
        if (!m_channel.listen())
            say(tr("Ottavel: a later start on the data folder %1 can\u2019t bring this window to the front (%2).")
                    .arg(shownFolder(m_dataFolder), m_channel.errorString()));
        break;
    case InstanceLock::State::heldElsewhere:
        // Nothing is said here; isSecondStart reports this case and handOver speaks for it.
        break;
    case InstanceLock::State::unavailable:
        // The lock's errorNumber is turned into readable text with strerror.
        say(tr("Ottavel: couldn\u2019t lock the data folder %1 (%2), so a second Ottavel started on it would not be "
               "stopped.")
                .arg(shownFolder(m_dataFolder), QString::fromLocal8Bit(std::strerror(m_lock.errorNumber()))));
        break;
    }
}

bool RunningInstance::isSecondStart() const
{
    return m_lock.state() == InstanceLock::State::heldElsewhere;
}

int RunningInstance::handOver() const
{
    const QString folder = shownFolder(m_dataFolder);
    // Waits up to answerPatience (5 s) for the running app to answer.
    if (InstanceChannel::askToShowWindow(m_dataFolder, answerPatience)) {
        say(tr("Ottavel is already running with the data folder %1; its window was brought to the front.")
                .arg(folder));
        return EXIT_SUCCESS;
    }
    // The running app listens on a socket in the folder: where nothing can
    // be made in it (or a stale socket not taken away), no app can listen.
    if (::access(QFile::encodeName(m_dataFolder).constData(), W_OK) != 0) {
        // errno is read straight after access, before any other call can change it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        say(tr("Ottavel is already running with the data folder %1, but it can\u2019t be reached: the folder can\u2019t "
               "be written (%2), so the running app couldn\u2019t make its %3 there. Switch to its window; this start "
               "ends here.")
                .arg(folder, reason, u'\u201C' + InstanceChannel::fileName() + u'\u201D'));
        // Both failures end this start with EXIT_FAILURE; only a shown window gives EXIT_SUCCESS.
        return EXIT_FAILURE;
    }
    say(tr("Ottavel is already running with the data folder %1, but it did not answer; this start ends here.")
            .arg(folder));
    return EXIT_FAILURE;
}

void RunningInstance::showWindowOnRequest(QQmlApplicationEngine &engine)
{
    // The engine is the connection's context object, so the connection ends when the engine is
    // destroyed, and the lambda's reference never outlives it.
    QObject::connect(&m_channel, &InstanceChannel::showWindowRequested, &engine, [&engine] {
        for (QObject *root : engine.rootObjects()) {
            if (auto *window = qobject_cast<QWindow *>(root))
                bringToFront(*window);
        }
    });
}
