#pragma once

#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"
#include "support/SshdTestSuite.h"

#include "records/Host.h"

#include <QSize>
#include <QString>

class QObject;
class QQuickItem;
class SSHTerminalView;

// The app's main window on a real X11 display, pressed with the X server's
// own pointer through xdotool: the path a person's click takes, which the
// offscreen tests cannot show. Run by tests/window/run-in-x11.sh.
class RealMainWindow : public SshdTestSuite
{
protected:
    static constexpr int connectTimeoutMs = 30000;
    static constexpr int screenTimeoutMs = 10000;

    void SetUp() override;
    // The size the window is shown at.
    virtual QSize windowSize() const { return {1024, 720}; }

    // A real click of the X server's pointer at the item's centre.
    bool xclick(QQuickItem *target);
    static QString screenText(SSHTerminalView *terminal);

    // A host on the test sshd whose key is trusted already.
    Host trustedHost(uint hostNumber, const QString &name);
    // Opens a session on the test sshd as root and waits until it is
    // connected; null (with a test failure) when it does not connect. The
    // new session's screen model comes back through `screenModel`.
    SSHTerminalView *openConnectedSession(uint hostNumber, const QString &name, QObject *&screenModel);
    // The same for a saved host of the test's own, whose key is trusted.
    SSHTerminalView *openConnectedSession(const Host &host, QObject *&screenModel);

    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    ScopedSecretStore m_secrets;
    ShownMainWindow m_main;
};
