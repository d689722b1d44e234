/*
 * Runs one terminal session. connect() starts a thread running SSHConnectionWorker, which settles
 * the `connected` promise and later the `finished` one. The worker's output and close reports come
 * in on that thread. Output goes through the shared SSHOutputQueue, and the reports are queued as
 * calls on m_callbackContext so the handlers run on the creating thread. Input, resizes and stops
 * go the other way through SSHConnectionControl. Control, queue and worker all share one
 * SSHCancellation.
 */
#include "ssh/SSHConnection.h"

#include "ssh/SSHCancellation.h"
#include "ssh/SSHConnectionControl.h"
#include "ssh/SSHConnectionWorker.h"
#include "ssh/SSHOutputQueue.h"

#include <QElapsedTimer>
#include <QPromise>

#include <chrono>

namespace {

// Output is taken in main-thread turns of about this long, so input and
// frames get their turn in between while a flood is parsed.
constexpr auto outputTurn = std::chrono::milliseconds(3);

} // namespace

SSHConnection::SSHConnection(Host host, std::optional<Host> jumpHost, std::optional<QString> sessionOverride,
                             OutputHandler onOutput, CloseHandler onClose,
                             SSHHostKeyFirstContactHandler onFirstContactHostKey)
    : m_host(std::move(host))
    , m_jumpHost(std::move(jumpHost))
    , m_sessionOverride(std::move(sessionOverride))
    , m_onOutput(std::move(onOutput))
    , m_onClose(std::move(onClose))
    , m_onFirstContactHostKey(std::move(onFirstContactHostKey))
    , m_cancellation(std::make_shared<SSHCancellation>())
    , m_control(std::make_shared<SSHConnectionControl>(m_cancellation))
    , m_output(std::make_shared<SSHOutputQueue>(m_cancellation))
    , m_callbackContext(std::make_unique<QObject>())
    , m_finished(QtFuture::makeReadyFuture())
{
}

SSHConnection::~SSHConnection()
{
    m_control->requestStop();
    // This cancels even in the interactive phase, where requestStop() alone only wakes the worker,
    // so destruction does not wait for an orderly close.
    m_cancellation->cancel();
    // The join comes before any member is destroyed. m_callbackContext is deleted afterwards,
    // which drops queued calls that still hold `this`.
    if (m_worker.joinable())
        m_worker.join();
}

QFuture<void> SSHConnection::connect(int cols, int rows)
{
    // The thread stays joinable until the destructor joins it, so only the first connect() can
    // start a worker.
    if (m_worker.joinable()) {
        QPromise<void> refused;
        refused.setException(std::make_exception_ptr(SSHConnectionError(SSHConnectionError::Kind::NotConnected)));
        refused.finish();
        return refused.future();
    }
    // For example, 2 x 1 becomes 80 x 24, while 3 x 2 is kept.
    m_control->setSize(QSize(cols > 2 ? cols : 80, rows > 1 ? rows : 24));

    QPromise<void> connected;
    QPromise<void> finished;
    QFuture<void> result = connected.future();
    // This is replaced before the thread starts, so a disconnect() from here on waits for this
    // worker.
    m_finished = finished.future();
    connected.start();
    finished.start();
    // The report lambdas capture `this`; the destructor joins the thread before `this` goes away.
    auto worker = std::make_shared<SSHConnectionWorker>(
        SSHConnectionWorker::Setup{m_host, m_jumpHost, m_sessionOverride, m_onFirstContactHostKey}, m_control,
        m_cancellation,
        SSHConnectionWorker::Reports{[this](const QByteArray &batch) { deliverOutput(batch); },
                                     [this](const std::optional<SSHConnectionError> &error) { reportClose(error); }});
    m_worker = std::thread([worker, connected = std::move(connected), finished = std::move(finished)]() mutable {
        worker->run(connected);
        // `finished` completes after run() returns, however the session ended.
        finished.finish();
    });
    return result;
}

void SSHConnection::send(const QByteArray &bytes)
{
    m_control->send(bytes);
}

void SSHConnection::resize(int cols, int rows)
{
    m_control->resize(cols, rows);
}

QFuture<void> SSHConnection::disconnect()
{
    m_control->requestStop();
    return m_finished;
}

QString SSHConnection::connectionDescription() const
{
    return SSHConnectionWorker::connectionDescription(m_host, m_jumpHost);
}

bool SSHConnection::hasTerminal() const
{
    return m_control->hasTerminal();
}

bool SSHConnection::startedNewShell() const
{
    return m_control->startedNewShell();
}

void SSHConnection::deliverOutput(const QByteArray &batch)
{
    // A take is posted only when push() returns true, and that take drains the batches queued in
    // the meantime.
    if (m_output->push(batch))
        postTakeOutput();
}

void SSHConnection::postTakeOutput()
{
    QMetaObject::invokeMethod(m_callbackContext.get(), [this] { takeOutput(); }, Qt::QueuedConnection);
}

void SSHConnection::takeOutput()
{
    QElapsedTimer turn;
    turn.start();
    while (const std::optional<QByteArray> batch = m_output->take()) {
        m_onOutput(*batch);
        // For example, with batches that each take 1 ms to handle, three are delivered, then the
        // rest wait for a newly posted turn.
        if (std::chrono::nanoseconds(turn.nsecsElapsed()) >= outputTurn && !m_output->isEmpty()) {
            postTakeOutput();
            return;
        }
    }
}

void SSHConnection::reportClose(const std::optional<SSHConnectionError> &error)
{
    QMetaObject::invokeMethod(
        m_callbackContext.get(),
        [this, error] {
            // This drain has no time turn, so all output reaches the view before the close report.
            while (const std::optional<QByteArray> batch = m_output->take())
                m_onOutput(*batch);
            m_onClose(error);
        },
        Qt::QueuedConnection);
}
