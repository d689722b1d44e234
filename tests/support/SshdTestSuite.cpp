/*
 * Starts one SshdFixture per suite and remembers whether it started, so that each test's SetUp can
 * skip with the fixture's error.
 */
#include "support/SshdTestSuite.h"

void SshdTestSuite::SetUpTestSuite()
{
    s_sshd = new SshdFixture;
    s_started = s_sshd->start();
}

void SshdTestSuite::TearDownTestSuite()
{
    delete s_sshd;
    s_sshd = nullptr;
}

void SshdTestSuite::SetUp()
{
    if (!s_started)
        GTEST_SKIP() << "no sshd: " << s_sshd->errorString().toStdString();
}
