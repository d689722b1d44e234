/*
 * Wraps a PocketSphinxWorker that lives on m_thread. Each call posts a lambda to the worker, so
 * the work runs in call order on that thread. m_currentTask is shared with the worker: begin
 * stores the new id and cancel clears it, and the worker drops queued work whose task no longer
 * matches. Here the model files are only checked for existence; the decoder is opened by the first
 * begin.
 */
#include "platform/PocketSphinxRecognizer.h"

#include "platform/PocketSphinxWorker.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

PocketSphinxRecognizer::PocketSphinxRecognizer(QString modelFolder)
    : m_modelFolder(std::move(modelFolder))
    , m_hasModelFiles(QFileInfo(m_modelFolder + u"/en-us/mdef"_s).isFile()
                      && QFileInfo(m_modelFolder + u"/en-us.lm.bin"_s).isFile()
                      && QFileInfo(m_modelFolder + u"/cmudict-en-us.dict"_s).isFile())
    , m_currentTask(std::make_shared<std::atomic<quint64>>(0))
    , m_worker(new PocketSphinxWorker(m_currentTask))
{
    m_thread.setObjectName(u"Ottavel speech"_s);
    m_worker->moveToThread(&m_thread);
    // The worker is deleted on its own thread once the loop ends; the destructor's quit and wait
    // make that happen before this object goes.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

PocketSphinxRecognizer::~PocketSphinxRecognizer()
{
    // Storing 0 first makes any work still queued see no current task and leave the decoder alone.
    m_currentTask->store(0);
    m_thread.quit();
    m_thread.wait();
}

QString PocketSphinxRecognizer::defaultModelFolder()
{
    return QStringLiteral(OTTAVEL_POCKETSPHINX_MODEL_DIR);
}

bool PocketSphinxRecognizer::isAvailable() const
{
    return m_hasModelFiles && m_worker->isUsable();
}

quint64 PocketSphinxRecognizer::begin(ResultHandler handler)
{
    const quint64 task = ++m_lastTask;
    m_currentTask->store(task);
    // The decoder is made for the first recording, not with the recogniser:
    // it takes about 100 MB and half a second, which an app that never
    // records should not pay at start. Audio queued meanwhile waits for it.
    const QString folder = m_hasModelFiles ? m_modelFolder : QString();
    // When model files are missing, folder is empty and open is skipped, so the worker has no
    // decoder and begin reports one final result with no text.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, task, folder, handler = std::move(handler)] {
        if (!folder.isEmpty())
            worker->open(folder);
        worker->begin(task, handler);
    });
    return task;
}

void PocketSphinxRecognizer::append(quint64 task, std::vector<float> samples)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, task, samples = std::move(samples)] {
        worker->append(task, samples);
    });
}

void PocketSphinxRecognizer::endAudio(quint64 task)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, task] { worker->endAudio(task); });
}

void PocketSphinxRecognizer::cancel(quint64 task)
{
    quint64 expected = task;
    // A compare-exchange keeps a newer task: with current task 7, cancel(6) leaves 7 in place.
    m_currentTask->compare_exchange_strong(expected, 0);
}
