#pragma once

#include "app/OttavelApp.h"

#include <QTemporaryDir>

#include <memory>

// The app's shared objects for one test, with their files in a fresh
// temporary folder; installed as the instance QML's `OttavelApp` returns.
// The voice controller builds its transcribers with `makeTranscriber`.
class ScopedOttavelApp
{
public:
    explicit ScopedOttavelApp(VoiceInputController::TranscriberFactory makeTranscriber =
                                  &VoiceInputController::makeSpeechTranscriber);

    OttavelApp *operator->() { return m_app.get(); }
    OttavelApp *get() { return m_app.get(); }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<OttavelApp> m_app;
};
