#include "voice/WhisperCppEngine.h"
#include "voice/WhisperEngine.h"

#include "support/TaskOutcome.h"
#include "support/WhisperTestModel.h"
#include "voice/VoiceTestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int benchThreads = 2;
constexpr int sampleRate = 16000;

// About ten seconds of speech: the test recording, repeated.
QByteArray speech()
{
    QFile recording(QString::fromLatin1(goForwardRecording));
    if (!recording.open(QIODevice::ReadOnly))
        return {};
    const QByteArray once = recording.readAll();
    QByteArray all;
    while (all.size() < 10 * sampleRate * 2)
        all += once;
    return all;
}

QByteArray wav(const QByteArray &pcm)
{
    QByteArray header;
    const auto put32 = [&](quint32 value) { header.append(reinterpret_cast<const char *>(&value), 4); };
    const auto put16 = [&](quint16 value) { header.append(reinterpret_cast<const char *>(&value), 2); };
    header += "RIFF";
    put32(quint32(36 + pcm.size()));
    header += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(sampleRate);
    put32(sampleRate * 2);
    put16(2);
    put16(16);
    header += "data";
    put32(quint32(pcm.size()));
    return header + pcm;
}

} // namespace

// Our stop-to-text step (one transcription of all samples on the engine's
// thread) against whisper.cpp's own whisper-cli from the same sources, on
// the same generated model of base dimensions and the same speech, both with
// two threads and greedy decoding. OTTAVEL_WHISPER_CLI names the program.
TEST(WhisperBench, DISABLED_StopToTextAgainstWhisperCli)
{
    const QString cli = qEnvironmentVariable("OTTAVEL_WHISPER_CLI");
    ASSERT_FALSE(cli.isEmpty()) << "OTTAVEL_WHISPER_CLI is not set";
    QTemporaryDir dir;
    const QString modelPath = dir.filePath(u"ggml-base-dimensions.bin"_s);
    const QString wavPath = dir.filePath(u"speech.wav"_s);
    const QByteArray pcm = speech();
    ASSERT_FALSE(pcm.isEmpty());
    QFile model(modelPath);
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.write(WhisperTestModel::generate({512, 8, 6}));
    model.close();
    QFile audio(wavPath);
    ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
    audio.write(wav(pcm));
    audio.close();
    const double seconds = double(pcm.size() / 2) / sampleRate;

    std::vector<float> samples(size_t(pcm.size() / 2));
    const auto *raw = reinterpret_cast<const qint16 *>(pcm.constData());
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(raw[i]) / 32768.0f;
    const auto loaded = awaitTask(WhisperCppEngine::load(modelPath, benchThreads), 300000);
    ASSERT_TRUE(loaded.succeeded()) << loaded.errorText().toStdString();
    QElapsedTimer ours;
    ours.start();
    const auto transcribed = awaitFuture((*loaded.value)->transcribe(samples), 600000);
    const double oursSeconds = double(ours.nsecsElapsed()) / 1e9;
    ASSERT_TRUE(transcribed.succeeded());

    QProcess whisperCli;
    QElapsedTimer theirs;
    theirs.start();
    whisperCli.start(cli, {u"-m"_s, modelPath, u"-f"_s, wavPath, u"-t"_s, QString::number(benchThreads), u"-bs"_s,
                           u"1"_s, u"-np"_s});
    ASSERT_TRUE(whisperCli.waitForFinished(600000));
    const double theirsSeconds = double(theirs.nsecsElapsed()) / 1e9;
    ASSERT_EQ(whisperCli.exitCode(), 0) << whisperCli.readAllStandardError().toStdString();

    std::printf("speech: %.1f s, %d threads, model of base dimensions (random weights)\n", seconds, benchThreads);
    std::printf("ottavel stop-to-text: %.2f s (real-time factor %.2f)\n", oursSeconds, oursSeconds / seconds);
    std::printf("whisper-cli (load and transcribe): %.2f s\n", theirsSeconds);
    std::printf("ratio ottavel / whisper-cli: %.2f\n", oursSeconds / theirsSeconds);
}
