#include "support/SshdTestSuite.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class SshdFixtureTmuxTest : public SshdTestSuite
{
};

} // namespace

// tmux's server exits a moment after its last session is killed, while the
// kill command has already returned; the fixture's next command must reach a
// fresh server, never the one on its way out. Many rounds, since each meets
// that moment only now and then.
TEST_F(SshdFixtureTmuxTest, CommandsRightAfterTheLastSessionIsKilledReachAFreshServer)
{
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"only"_s, u"sleep 600"_s}));
        ASSERT_TRUE(sshd().tmux({u"kill-session"_s, u"-t"_s, u"=only"_s}));
    }
    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"last"_s, u"sleep 600"_s}));
    ASSERT_TRUE(sshd().tmux({u"kill-server"_s}));
    EXPECT_FALSE(sshd().tmux({u"has-session"_s}));
}
