// Not a test: the config import benchmark that
// bench/ssh_config_import_bench.sh runs. It is disabled, so ctest never runs
// it; it prints times and ratios and asserts none.
#include "hosts/SSHConfigImportDocument.h"
#include "hosts/SSHConfigImportLoadResult.h"
#include "hosts/SSHConfigImportModel.h"
#include "model/Host.h"
#include "platform/StoreFile.h"
#include "support/HostFixtures.h"
#include "support/BenchPeer.h"
#include "support/HostScreensEnvironment.h"

#include "support/WrittenFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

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

TEST(SSHConfigImportBench, DISABLED_LoadImportAndMemory)
{
    QTemporaryDir dir;
    const int blocks = 20000;
    const QString path = writtenFile(dir, u"config"_s, generatedConfig(blocks));

    const int rounds = benchRounds();
    BenchComparison load("Ottavel", "ssh -G");
    BenchComparison import("import", "one save");
    qsizetype imported = 0;
    qsizetype resulting = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const SSHConfigImportLoadResult loaded = SSHConfigImportDocument::load(path);
        const double ours = seconds(timer);
        ASSERT_TRUE(loaded.document);
        timer.restart();
        QProcess ssh;
        ssh.start(u"ssh"_s, {u"-G"_s, u"-F"_s, path, u"bench-19999"_s});
        ssh.waitForFinished(60000);
        load.add(ours, seconds(timer));

        HostScreensEnvironment env;
        QList<Host> saved;
        for (uint i = 0; i < 1000; ++i)
            saved << testHost(i + 1, u"saved-%1"_s.arg(i));
        env.hosts().upsertAll(saved);
        SSHConfigImportModel model;
        model.setStore(&env.hosts());
        model.setDocument(*loaded.document);
        model.setDefaultUsername(u"me"_s);
        timer.restart();
        model.importSelectedEntries();
        const double importing = seconds(timer);
        const QList<Host> result = env.hosts().hosts();
        timer.restart();
        StoreFile::write(dir.filePath(u"hosts.json"_s), Host::listToJson(result));
        import.add(importing, seconds(timer));
        imported = model.parsedHostCount();
        resulting = result.size();
    }
    printBenchTitle("OpenSSH config import", rounds);
    load.print("load+parse of " + std::to_string(blocks) + " blocks (ssh -G on the same file)", "s");
    import.print("import of " + std::to_string(imported) + " entries into 1000 hosts (one save of the resulting "
                     + std::to_string(resulting) + " hosts)",
                 "s");

    // A crafted file: a long global section under every one of many blocks.
    const qint64 size = SSHConfigImportDocument::maximumFileSize;
    QByteArray crafted;
    while (crafted.size() < size / 2)
        crafted += "a b\n";
    while (crafted.size() < size - 16)
        crafted += "Host h\n";
    const QString craftedPath = writtenFile(dir, u"crafted"_s, crafted);
    const long before = peakResidentKiB();
    const SSHConfigImportLoadResult craftedDocument = SSHConfigImportDocument::load(craftedPath);
    ASSERT_TRUE(craftedDocument.document);
    SSHConfigImportModel craftedModel;
    craftedModel.setDocument(*craftedDocument.document);
    const long after = peakResidentKiB();
    std::cout << "crafted file of " << crafted.size() / 1024 << " KiB (" << craftedModel.parsedHostCount()
              << " entries, each under " << craftedDocument.document->parseResult.globalUnsupportedDirectives.size()
              << " global lines, " << craftedModel.rowCount() << " preview rows): peak memory grew by " << after - before
              << " KiB; ratio " << double(after - before) / double(crafted.size() / 1024)
              << " to the file's size (one sample: a process reaches its peak once)\n";
}

} // namespace
