// Not a test: the config import benchmark that
// bench/ssh_config_import_bench.sh runs. It is disabled, so ctest never runs
// it; it prints times and ratios and asserts none.
#include "hosts/SSHConfigImportDocument.h"
#include "hosts/SSHConfigImportLoadResult.h"
#include "hosts/SSHConfigImportModel.h"
#include "records/Host.h"
#include "platform/StoreFile.h"
#include "support/HostFixtures.h"
#include "support/BenchComparison.h"
#include "support/BenchPeer.h"
#include "support/FrameCounter.h"
#include "support/HostScreensEnvironment.h"
#include "support/WrittenFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QByteArray generatedConfig(int blocks)
{
    QByteArray text = "Compression yes\nServerAliveInterval 30\n";
    for (int i = 0; i < blocks; ++i) {
        text += "Host bench-" + QByteArray::number(i) + " *.bench-" + QByteArray::number(i) + "\n  HostName 10."
            + QByteArray::number(i / 65536 % 256) + '.' + QByteArray::number(i / 256 % 256) + '.'
            + QByteArray::number(i % 256) + "\n  User deploy\n  Port 2222\n  IdentityFile ~/.ssh/id_%d\n"
            + "  ForwardAgent no\n";
    }
    return text + "Host *\n  User fallback\n";
}

// Saved hosts for the import to meet: every entry is looked up among them.
// Seconds for `ssh -G` to read the config at `path`; NaN, and a failure
// saying why, when it did not.
double timeSshG(const QString &path)
{
    // Started before the process, so spawning ssh counts in the time.
    QElapsedTimer timer;
    timer.start();
    QProcess ssh;
    // -F makes ssh read only this file, and -G prints the resolved configuration for bench-19999
    // without connecting.
    ssh.start(u"ssh"_s, {u"-G"_s, u"-F"_s, path, u"bench-19999"_s});
    // Waits at most 60000 ms.
    const bool finished = ssh.waitForFinished(60000);
    const double elapsed = seconds(timer);
    // Counts only a run that finished, exited normally and returned 0; anything else records a
    // failure and gives NaN as the round's time.
    if (finished && ssh.exitStatus() == QProcess::NormalExit && ssh.exitCode() == 0)
        return elapsed;
    ADD_FAILURE() << "ssh -G failed: " << ssh.errorString().toStdString() << ' '
                  << ssh.readAllStandardError().toStdString();
    return std::numeric_limits<double>::quiet_NaN();
}

// Hosts get ids 1 to count (i + 1) and aliases saved-0 onward, stored in one upsertAll call.
void saveHosts(HostScreensEnvironment &env, uint count)
{
    QList<Host> saved;
    for (uint i = 0; i < count; ++i)
        saved << testHost(i + 1, u"saved-%1"_s.arg(i));
    env.hosts().upsertAll(saved);
}

TEST(SSHConfigImportBench, DISABLED_LoadAndImport)
{
    QTemporaryDir dir;
    const int blocks = 20000;
    const QString path = writtenFile(dir, u"config"_s, generatedConfig(blocks));

    const int rounds = benchRounds();
    // Two comparisons per round: this program's load against ssh -G on the same file, and the
    // import against one save of its result.
    BenchComparison load("Ottavel", "ssh -G");
    BenchComparison import("import", "one save");
    qsizetype imported = 0;
    qsizetype resulting = 0;
    // NaN marks a measurement that failed.
    const double failed = std::numeric_limits<double>::quiet_NaN();
    for (int round = 0; round < rounds; ++round) {
        SSHConfigImportLoadResult loaded;
        // `loaded` is assigned inside the first lambda, so it is read only after addInTurns
        // returns.
        load.addInTurns(
            round,
            [&] {
                QElapsedTimer timer;
                timer.start();
                loaded = SSHConfigImportDocument::load(path);
                EXPECT_TRUE(loaded.document) << loaded.errorMessage.toStdString();
                return loaded.document ? seconds(timer) : failed;
            },
            [&] { return timeSshG(path); });
        // Without a document there is nothing to import, so both import figures are recorded as
        // failed for this round.
        if (!loaded.document) {
            import.add(failed, failed);
            continue;
        }
        QElapsedTimer timer;

        // A fresh environment with 1000 saved hosts each round, so one round's imported hosts
        // don't grow the store the next round meets.
        HostScreensEnvironment env;
        saveHosts(env, 1000);
        SSHConfigImportModel model;
        model.setStore(&env.hosts());
        model.setDocument(*loaded.document);
        model.setDefaultUsername(u"me"_s);
        // Restarted after the setup, so only the import is timed.
        timer.restart();
        model.importSelectedEntries();
        // The import runs on while isImporting() is true; this polls for up to 600000 ms.
        const bool finished = QTest::qWaitFor([&] { return !model.isImporting(); }, 600000);
        EXPECT_TRUE(finished) << "the import did not end";
        const double importing = finished ? seconds(timer) : failed;
        const QList<Host> result = env.hosts().hosts();
        timer.restart();
        // The save is timed apart: all resulting hosts written as JSON into the temporary
        // directory.
        const bool saved = StoreFile::write(dir.filePath(u"hosts.json"_s), Host::listToJson(result));
        EXPECT_TRUE(saved) << "the resulting hosts were not saved";
        import.add(importing, saved ? seconds(timer) : failed);
        // Kept from the last round for the printed title.
        imported = model.parsedHostCount();
        resulting = result.size();
    }
    printBenchTitle("OpenSSH config import", rounds);
    load.print("load+parse of " + std::to_string(blocks) + " blocks (ssh -G on the same file)", "s");
    import.print("import of " + std::to_string(imported) + " entries into 1000 hosts (one save of the resulting "
                     + std::to_string(resulting) + " hosts)",
                 "s");
}

// The crafted files: each fills the import's size limit, or holds one
// token of a mebibyte or more, in a shape that costs the preview most.
QByteArray craftedFile(const QByteArray &name)
{
    // An unknown name gives empty text, which the test below refuses. The 16-byte margin keeps
    // every shape under the limit: "Host h\n" is 7 bytes, so the loop's last append stops below
    // limit - 16 + 7.
    const qint64 limit = SSHConfigImportDocument::maximumFileSize;
    QByteArray text;
    if (name == "global-section") {
        // A long global section over as many blocks as fit.
        while (text.size() < limit / 2)
            text += "a b\n";
        while (text.size() < limit - 16)
            text += "Host h\n";
    } else if (name == "long-alias") {
        // One alias of 1024 * 1024 bytes.
        text = "Host " + QByteArray(1024 * 1024, 'a') + "\n  HostName 192.0.2.10\n";
    } else if (name == "long-value") {
        text = "Host web\n  HostName " + QByteArray(limit - 32, 'v') + "\n";
    } else if (name == "long-keyword") {
        // Two keywords of about half the limit each; the second is 64 bytes shorter, so the whole
        // stays under the limit.
        text = QByteArray(limit / 2, 'k') + " x\nHost web\n  " + QByteArray(limit / 2 - 64, 'o') + " y\n";
    } else if (name == "many-aliases") {
        text = "Host";
        while (text.size() < limit - 16)
            text += " a";
        text += '\n';
    } else if (name == "distinct-aliases") {
        text = "Host";
        for (int i = 0; text.size() < limit - 16; ++i)
            text += " h" + QByteArray::number(i, 36);
        text += '\n';
    } else if (name == "many-blocks") {
        while (text.size() < limit - 16)
            text += "Host *\nHost a\n";
    } else if (name == "many-patterns") {
        text = "Host web";
        while (text.size() < limit - 16)
            text += " *";
        text += '\n';
    }
    return text;
}

// The sheet in a window of its own, as the host list shows it.
class ShownSheet
{
public:
    // Creates the window from inline QML with its required hostStore and document set. On failure
    // m_window stays null and the component's errors are reported.
    ShownSheet(QQmlEngine &engine, HostStore &store, const SSHConfigImportDocument &document)
    {
        QQmlComponent component(&engine);
        // "import Ottavel" resolves through the qrc:/ import path the test adds to the engine.
        component.setData(R"(
            import QtQuick
            import Ottavel
            Window {
                id: window
                required property HostStore hostStore
                required property var document
                width: 390
                height: 844
                visible: true
                SSHConfigImportView {
                    anchors.fill: parent
                    hostStore: window.hostStore
                    document: window.document
                }
            })",
                          QUrl());
        m_window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            {{u"hostStore"_s, QVariant::fromValue(&store)}, {u"document"_s, QVariant::fromValue(document)}})));
        if (!m_window)
            ADD_FAILURE() << component.errorString().toStdString();
    }

    // Until the first frame has been drawn.
    bool waitForFrame()
    {
        // A swapped frame means the sheet has been drawn at least once; waits up to 600000 ms.
        return QTest::qWaitFor([this] { return FrameCounter::of(*m_window).swapped() > 0; }, 600000);
    }

private:
    // Owns the window, which is destroyed with the sheet at the end of each loadToShown.
    std::unique_ptr<QQuickWindow> m_window;
};

// Seconds from the picked file to the sheet's first frame: the read, the
// decoding and the parse, then the sheet built and drawn; 0 when it failed.
double loadToShown(const QString &path, QQmlEngine &engine, HostStore &store)
{
    // The timer covers the whole path, from reading the file to the first frame.
    QElapsedTimer timer;
    timer.start();
    const SSHConfigImportLoadResult loaded = SSHConfigImportDocument::load(path);
    if (!loaded.document) {
        ADD_FAILURE() << loaded.errorMessage.toStdString();
        return 0;
    }
    // The sheet lives only until this function returns.
    ShownSheet sheet(engine, store, *loaded.document);
    if (sheet.waitForFrame())
        return seconds(timer);
    ADD_FAILURE() << "the import sheet drew no frame";
    return 0;
}

// One crafted file per process (bench/ssh_config_import_bench.sh runs each),
// so that its peak memory is its own: OTTAVEL_BENCH_CONFIG names it.
TEST(SSHConfigImportBench, DISABLED_CraftedFileLoadToShown)
{
    // The environment variable picks which crafted shape this process measures.
    const QByteArray name = qgetenv("OTTAVEL_BENCH_CONFIG");
    const QByteArray crafted = craftedFile(name);
    ASSERT_FALSE(crafted.isEmpty()) << "OTTAVEL_BENCH_CONFIG names no crafted file: " << name.toStdString();
    QTemporaryDir dir;
    const QString craftedPath = writtenFile(dir, u"crafted"_s, crafted);
    QByteArray ordinary;
    for (int i = 0; i < 20; ++i)
        ordinary += "Host web" + QByteArray::number(i) + "\n  HostName 192.0.2." + QByteArray::number(i) + "\n";
    const QString ordinaryPath = writtenFile(dir, u"ordinary"_s, ordinary);

    HostScreensEnvironment env;
    saveHosts(env, 100);
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    // The engine's first sheet pays for compiling the QML: not timed.
    loadToShown(ordinaryPath, engine, env.hosts());

    // Read before the first timed round, so the growth belongs to the crafted file's first load
    // and display.
    const long before = peakResidentKiB();
    BenchComparison times(name.toStdString(), "a 20-host file");
    const auto craftedSheet = [&] { return loadToShown(craftedPath, engine, env.hosts()); };
    const auto ordinarySheet = [&] { return loadToShown(ordinaryPath, engine, env.hosts()); };
    times.addInTurns(0, craftedSheet, ordinarySheet);
    // Taken right after round 0; the remaining rounds only add times.
    const long grown = peakResidentKiB() - before;
    const int rounds = benchRounds();
    for (int round = 1; round < rounds; ++round)
        times.addInTurns(round, craftedSheet, ordinarySheet);
    // Loaded again outside the timing to count entries and rows for the title.
    const SSHConfigImportDocument document = *SSHConfigImportDocument::load(craftedPath).document;
    SSHConfigImportModel model;
    model.setDocument(document);
    // The size in KiB is the divisor for the memory growth ratio printed below.
    const double sizeKiB = double(crafted.size()) / 1024;
    printBenchTitle(name.toStdString() + " (" + std::to_string(qint64(sizeKiB)) + " KiB, "
                        + std::to_string(model.parsedHostCount()) + " entries, "
                        + std::to_string(model.rowCount()) + " rows)",
                    rounds);
    times.print("file to shown sheet", "s");
    std::cout << "  peak memory grew by " << grown << " KiB, " << benchFigure(double(grown) / sizeKiB)
              << " times the file's size (the first round: a process reaches its peak once)" << std::endl;
}

} // namespace
