/*
 * Runs on the recogniser's thread and drives one pocketsphinx decoder through begin, append and
 * endAudio for the task held in m_task. Each entry point first checks the shared current-task id
 * and ends a stale utterance without a result. append converts float samples to 16-bit and feeds
 * them in. When a pause follows speech, it settles the utterance into m_settled and starts a new
 * one, and it calls the handler whenever the joined text changes. finish clears the task before
 * calling the handler once with isFinal true.
 */
#include "platform/PocketSphinxWorker.h"

#include <pocketsphinx.h>
#include <samplerate.h>
#include <sphinxbase/err.h>

PocketSphinxWorker::PocketSphinxWorker(std::shared_ptr<std::atomic<quint64>> currentTask)
    : m_currentTask(std::move(currentTask))
{
}

PocketSphinxWorker::~PocketSphinxWorker()
{
    closeUtterance();
    if (m_decoder)
        ps_free(m_decoder);
    if (m_config)
        cmd_ln_free_r(m_config);
}

void PocketSphinxWorker::open(const QString &modelFolder)
{
    // A failed attempt is not retried; m_failed also makes isUsable false.
    if (m_decoder || m_failed)
        return;
    // The decoder logs what it recognises; nothing of a recording is logged.
    err_set_logfp(nullptr);
    const QByteArray hmm = (modelFolder + QStringLiteral("/en-us")).toLocal8Bit();
    const QByteArray lm = (modelFolder + QStringLiteral("/en-us.lm.bin")).toLocal8Bit();
    const QByteArray dict = (modelFolder + QStringLiteral("/cmudict-en-us.dict")).toLocal8Bit();
    m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                           dict.constData(), nullptr);
    if (m_config)
        m_decoder = ps_init(m_config);
    if (!m_decoder)
        m_failed = true;
}

bool PocketSphinxWorker::isCurrent(quint64 task)
{
    if (task == m_currentTask->load())
        return true;
    // Only the worker's own open task is closed here; a stale id that never began leaves the
    // current utterance alone.
    if (task == m_task)
        closeUtterance();
    return false;
}

void PocketSphinxWorker::begin(quint64 task, PocketSphinxRecognizer::ResultHandler handler)
{
    // A new begin ends the previous utterance first, without calling its handler.
    closeUtterance();
    if (!isCurrent(task))
        return;
    // With no decoder, or a failed start, the handler gets one final call with no text, and m_task
    // stays 0.
    if (!m_decoder || ps_start_utt(m_decoder) < 0) {
        handler(task, std::nullopt, true);
        return;
    }
    m_task = task;
    m_handler = std::move(handler);
    m_lastText.clear();
    m_settled.clear();
    m_heardSpeech = false;
}

void PocketSphinxWorker::append(quint64 task, const std::vector<float> &samples)
{
    // Because m_task stays 0 after a failed begin, audio for that task is dropped here.
    if (task != m_task || !isCurrent(task) || samples.empty())
        return;
    std::vector<short> raw(samples.size());
    // Scales the floats to 16-bit integers, the sample format ps_process_raw takes.
    src_float_to_short_array(samples.data(), raw.data(), int(samples.size()));
    if (ps_process_raw(m_decoder, raw.data(), raw.size(), FALSE, FALSE) < 0) {
        ps_end_utt(m_decoder);
        finish(std::nullopt);
        return;
    }
    if (ps_get_in_speech(m_decoder)) {
        m_heardSpeech = true;
    } else if (m_heardSpeech && !settleUtterance()) {
        finish(std::nullopt);
        return;
    }
    const std::optional<QString> text = textSoFar();
    // Partial results are sent only when the text changed since the last call.
    if (!text || *text == m_lastText)
        return;
    m_lastText = *text;
    m_handler(task, text, false);
}

void PocketSphinxWorker::endAudio(quint64 task)
{
    if (task != m_task || !isCurrent(task))
        return;
    ps_end_utt(m_decoder);
    finish(textSoFar());
}

bool PocketSphinxWorker::settleUtterance()
{
    ps_end_utt(m_decoder);
    m_settled = textSoFar().value_or(QString());
    m_heardSpeech = false;
    return ps_start_utt(m_decoder) >= 0;
}

void PocketSphinxWorker::closeUtterance()
{
    if (m_task != 0 && m_decoder)
        ps_end_utt(m_decoder);
    m_task = 0;
    m_handler = nullptr;
}

void PocketSphinxWorker::finish(std::optional<QString> text)
{
    const quint64 task = m_task;
    m_task = 0;
    // The task and handler are cleared before the call, so a later finish finds no handler and
    // does nothing.
    const auto handler = std::move(m_handler);
    m_handler = nullptr;
    if (handler)
        handler(task, std::move(text), true);
}

std::optional<QString> PocketSphinxWorker::hypothesis()
{
    int32 score = 0;
    const char *text = ps_get_hyp(m_decoder, &score);
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

std::optional<QString> PocketSphinxWorker::textSoFar()
{
    std::optional<QString> current = hypothesis();
    if (m_settled.isEmpty())
        return current;
    // For example, settled "hello world" with current "again" gives "hello world again"; an empty
    // current gives the settled text alone.
    if (!current || current->isEmpty())
        return m_settled;
    return m_settled + u' ' + *current;
}
