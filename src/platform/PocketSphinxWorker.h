#pragma once

#include "platform/PocketSphinxRecognizer.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

struct cmd_ln_s;
struct ps_decoder_s;

// The recogniser thread's side of PocketSphinxRecognizer: owns the decoder
// and the task whose utterance is open.
//
// A recording is recognised as a run of utterances, cut where a pause
// follows speech (as pocketsphinx_continuous cuts them): each utterance's
// text is settled when it ends, and the decoder's final pass, whose cost
// grows with the utterance, covers only the last one when the recording
// ends. A long dictation's text is the settled texts and the current
// utterance's, joined by spaces.
class PocketSphinxWorker : public QObject
{
    Q_OBJECT

public:
    explicit PocketSphinxWorker(std::shared_ptr<std::atomic<quint64>> currentTask);
    ~PocketSphinxWorker() override;

    // False once making the decoder failed.
    bool isUsable() const { return !m_failed.load(); }

    // Makes the decoder once; later calls do nothing.
    void open(const QString &modelFolder);
    void begin(quint64 task, PocketSphinxRecognizer::ResultHandler handler);
    void append(quint64 task, const std::vector<float> &samples);
    void endAudio(quint64 task);

private:
    // Ends an utterance that no longer has a task, without a result.
    bool isCurrent(quint64 task);
    void closeUtterance();
    // Ends the utterance at a pause and starts the next; false when the
    // decoder failed.
    bool settleUtterance();
    void finish(std::optional<QString> text);
    std::optional<QString> hypothesis();
    // The settled texts and the current hypothesis; nothing when neither
    // has any.
    std::optional<QString> textSoFar();

    std::shared_ptr<std::atomic<quint64>> m_currentTask;
    std::atomic<bool> m_failed = false;
    cmd_ln_s *m_config = nullptr;
    ps_decoder_s *m_decoder = nullptr;
    quint64 m_task = 0;
    PocketSphinxRecognizer::ResultHandler m_handler;
    QString m_lastText;
    // The text of the task's utterances that have ended.
    QString m_settled;
    // The current utterance has had speech in it.
    bool m_heardSpeech = false;
};
