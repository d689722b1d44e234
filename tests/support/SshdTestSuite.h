#pragma once

#include "support/SshdFixture.h"

#include <gtest/gtest.h>

// A test suite whose tests share one sshd, started once for the suite; its
// tests skip, saying why, when no sshd could be started.
class SshdTestSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static SshdFixture &sshd() { return *s_sshd; }

private:
    static inline SshdFixture *s_sshd = nullptr;
    static inline bool s_started = false;
};
