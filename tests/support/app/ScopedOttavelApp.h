#pragma once

#include "app/OttavelApp.h"
#include "support/ScopedStoreKeeper.h"

#include <QTemporaryDir>

#include <memory>

// The app's shared objects for one test, with their files in a fresh
// temporary folder and a store keeper of their own; installed as the
// instance QML's `OttavelApp` returns.
// The voice controller builds its transcribers with `makeTranscriber`.
class ScopedOttavelApp
{
public:
    explicit ScopedOttavelApp(VoiceInputController::TranscriberFactory makeTranscriber =
                                  &VoiceInputController::makeSpeechTranscriber);

    OttavelApp *operator->() { return m_app.get(); }
    OttavelApp *get() { return m_app.get(); }
    QString folder() const { return m_dir.path(); }
    StoreKeeper *keeper() { return m_keeper.get(); }

private:
    QTemporaryDir m_dir;
    ScopedStoreKeeper m_keeper;
    std::unique_ptr<OttavelApp> m_app;
};
