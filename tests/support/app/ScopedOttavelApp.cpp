/*
 * The app is built over the temporary folder, which exists by then because m_dir is declared
 * before m_app.
 */
#include "support/app/ScopedOttavelApp.h"

ScopedOttavelApp::ScopedOttavelApp(VoiceInputController::TranscriberFactory makeTranscriber)
    : m_app(std::make_unique<OttavelApp>(m_dir.path(), std::move(makeTranscriber)))
{
}
