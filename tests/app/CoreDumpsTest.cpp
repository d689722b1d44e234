/*
 * Checks that core dumps are turned off in two ways. The first test calls CoreDumps::disable in a
 * forked child and reads back the child's dumpable flag and core size limit. The second starts the
 * app binary and polls its /proc limits. Both go through coreLimit, which turns a limits file into
 * a "soft hard" string.
 */
#include "platform/CoreDumps.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The "Max core file size" line of a process's limits: soft and hard limit.
QString coreLimit(const QString &limitsPath)
{
    QFile limits(limitsPath);
    // An unreadable file, for example that of a process already gone, gives an empty string, so a
    // poll keeps waiting.
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    // MultilineOption lets ^ match at each line start; the two captures are the soft and hard
    // limit, e.g. "0 0".
    const QRegularExpression line(QStringLiteral("^Max core file size\\s+(\\S+)\\s+(\\S+)"),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(limits.readAll()));
    return match.hasMatch() ? match.captured(1) + u' ' + match.captured(2) : QString();
}

} // namespace

// Run in a child, so that this test program stays dumpable for debugging.
TEST(CoreDumps, DisableLeavesNoCoreLimitAndANonDumpableProcess)
{
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports one line, "ok" or "failed", then the dumpable flag and both limits; _exit
    // skips the exit handlers and destructors inherited from the parent.
    if (child == 0) {
        ::close(report[0]);
        const bool disabled = CoreDumps::disable();
        const QByteArray answer = (disabled ? "ok " : "failed ")
                                  + QByteArray::number(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)) + ' '
                                  + coreLimit(QStringLiteral("/proc/self/limits")).toLatin1();
        (void)!::write(report[1], answer.constData(), size_t(answer.size()));
        ::_exit(0);
    }
    ::close(report[1]);
    QByteArray answer;
    char chunk[256];
    // Reading stops at end of file, which comes only once the child exits, because the parent
    // closed its own write end first.
    for (ssize_t count; (count = ::read(report[0], chunk, sizeof chunk)) > 0;)
        answer.append(chunk, count);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // "ok 0 0 0" means disable succeeded, the process is not dumpable, and both soft and hard
    // limits are zero.
    EXPECT_EQ(answer, QByteArray("ok 0 0 0"));
}

TEST(CoreDumps, TheAppTurnsThemOffAtStart)
{
    QTemporaryDir home;
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The data and config folders lie in a temporary home, away from the user's own.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(OTTAVEL_APP_BINARY), {});
    ASSERT_TRUE(app.waitForStarted());
    const QString limits = QStringLiteral("/proc/%1/limits").arg(app.processId());
    // The limit drops only after the app has started, so it is polled for up to 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return coreLimit(limits) == QStringLiteral("0 0"); }, 20000))
        << coreLimit(limits).toStdString();
    app.kill();
    app.waitForFinished();
}
