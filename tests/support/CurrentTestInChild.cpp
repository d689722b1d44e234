/*
 * Runs the current GoogleTest again as a child copy of this program, filtered to that one test and
 * marked by an environment variable that isChild() reads, so the test body can take the child's
 * path. The parent fails unless the child ends normally, with code 0, within the limit.
 */
#include "support/CurrentTestInChild.h"

#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace CurrentTestInChild {

bool isChild(const char *marker)
{
    return qEnvironmentVariableIsSet(marker);
}

void run(const char *marker, QProcessEnvironment environment, const QStringList &wrapper,
         std::chrono::milliseconds limit)
{
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // For suite Foo and test Bar this gives --gtest_filter=Foo.Bar.
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QStringList command = wrapper;
    command << QCoreApplication::applicationFilePath() << filter;
    environment.insert(QLatin1String(marker), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // takeFirst makes the wrapper's first word the program to start, or this program itself when
    // the wrapper is empty.
    child.start(command.takeFirst(), command);
    ASSERT_TRUE(child.waitForFinished(int(limit.count()))) << child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

void runOnAnEmptySessionBus(const char *marker, std::chrono::milliseconds limit)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    run(marker, environment, {}, limit);
}

} // namespace CurrentTestInChild
