#pragma once

#include "support/SshdFixture.h"

// A test sshd that allows one channel per connection (sshd's MaxSessions 1),
// shared by the tests of a suite: started by its SetUpTestSuite, stopped by
// its TearDownTestSuite.
class OneChannelSshd
{
public:
    static void start();
    static void stop();
    // False (say why with errorString()) when it did not start.
    static bool isRunning() { return s_running; }
    static QString errorString();
    static SshdFixture &fixture() { return *s_sshd; }

private:
    static inline SshdFixture *s_sshd = nullptr;
    static inline bool s_running = false;
};
