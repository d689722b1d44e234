#pragma once

#include "voice/SpeechError.h"
#include "voice/SpeechTranscriber.h"

#include <QPromise>
#include <QStringList>

#include <memory>
#include <optional>

// An engine whose answers the test sets and whose awaits it holds open, so
// the controller's operations can be overtaken at each one. Every call is
// noted by name in `calls`.
class ScriptedTranscriber : public SpeechTranscriber
{
public:
    enum class Step { None, Prepare, Permission, Start, Stop };

    explicit ScriptedTranscriber(QString name) : m_name(std::move(name)) {}

    bool available = true;
    bool permissionGranted = true;
    std::optional<SpeechError> startFailure;
    QString finalText;
    // The one await that waits for release().
    Step held = Step::None;
    QStringList calls;
    ModelLoadStateHandler onModelLoadStateChange;
    PartialHandler partialHandler;

    // Lets the held await go on.
    void release();

    QString displayName() const override { return m_name; }
    bool isAvailable() const override { return available; }
    void setOnModelLoadStateChange(ModelLoadStateHandler handler) override;
    QCoro::Task<bool> requestPermission() override;
    // Reports a whole model load: downloading without and with a fraction,
    // preparing, ready.
    QCoro::Task<> prepare() override;
    QCoro::Task<> start(PartialHandler handler) override;
    QCoro::Task<QString> stop() override;
    void cancel() override;

private:
    QCoro::Task<> pass(Step step);

    QString m_name;
    std::shared_ptr<QPromise<void>> m_gate;
};
