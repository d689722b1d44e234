#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

class PocketSphinxWorker;

// The platform speech recogniser: one pocketsphinx decoder with the US
// English model, on a thread of its own (pocketsphinx is not thread-safe).
// The decoder is made on that thread for the first recording; its log is
// off, so nothing it hears is printed.
//
// A recording is a recognition task: begin() gives its id, append() feeds
// its 16 kHz mono samples in order (from any thread), endAudio() ends it. Its
// results reach the handler on the recogniser's thread: the text so far
// after each piece of audio that changed it, and one final call, with the
// text over all the audio or with none when the decoder failed. Only one
// task runs: beginning one, or cancelling, drops the one before without a
// further call.
class PocketSphinxRecognizer
{
public:
    // Called on the recogniser's thread, with the task the result belongs to.
    using ResultHandler = std::function<void(quint64 task, std::optional<QString> text, bool isFinal)>;

    // `modelFolder` holds "en-us" (the acoustic model), "en-us.lm.bin" and
    // "cmudict-en-us.dict".
    explicit PocketSphinxRecognizer(QString modelFolder = defaultModelFolder());
    // Drops the running task and joins the thread.
    ~PocketSphinxRecognizer();
    PocketSphinxRecognizer(const PocketSphinxRecognizer &) = delete;
    PocketSphinxRecognizer &operator=(const PocketSphinxRecognizer &) = delete;

    // Where Debian's pocketsphinx-en-us puts the model.
    static QString defaultModelFolder();

    // The model files are there and the decoder has not failed to start.
    bool isAvailable() const;

    quint64 begin(ResultHandler handler);
    void append(quint64 task, std::vector<float> samples);
    void endAudio(quint64 task);
    void cancel(quint64 task);

private:
    QString m_modelFolder;
    bool m_hasModelFiles;
    std::atomic<quint64> m_lastTask = 0;
    // The one task whose work the thread still does; 0 for none.
    std::shared_ptr<std::atomic<quint64>> m_currentTask;
    QThread m_thread;
    PocketSphinxWorker *m_worker;
};
