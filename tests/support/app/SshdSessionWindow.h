#pragma once

#include "records/Host.h"

#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"

#include <QStringList>

#include <optional>

class QQuickItem;
class SSHTerminalView;
class SshdFixture;

// The app's window with one saved host on a test sshd (root with the
// fixture's key, its host key already pinned) in fresh settings, stores and
// secrets; sessions are opened the way the host list opens them. The voice
// controller builds its transcribers with `makeTranscriber`.
class SshdSessionWindow
{
public:
    explicit SshdSessionWindow(VoiceInputController::TranscriberFactory makeTranscriber =
                                   &VoiceInputController::makeSpeechTranscriber);

    // Saves the host and shows the window; false (with a test failure) when
    // the window did not come up. The host is reached at `port` when given
    // (a relay in front of the sshd, say).
    bool load(uint hostNumber, const SshdFixture &sshd, std::optional<int> port = std::nullopt);

    OttavelApp *app() { return m_app.get(); }
    ShownMainWindow &main() { return m_main; }
    const Host &host() const { return m_host; }

    // The new session's pane, or null when none opened.
    QQuickItem *openSession();
    static QObject *screenModel(QQuickItem *pane);
    static SSHTerminalView *terminal(QQuickItem *pane);
    // The rows of the pane's terminal grid, trimmed.
    static QStringList rows(QQuickItem *pane);

private:
    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    ScopedSecretStore m_secrets;
    ShownMainWindow m_main;
    Host m_host;
};
