#include "voice/WhisperCppEngine.h"
#include "voice/WhisperEngine.h"

#include "support/BenchPeer.h"
#include "support/TaskOutcome.h"
#include "support/WhisperTestModel.h"
#include "voice/VoiceTestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <limits>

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

// One round: our engine from the model file to the text (loaded, then one
// transcription on its thread), and the transcription alone, the step a
// person waits for after stopping; seconds, 0 when it failed.
struct EngineTimes
{
    double loadAndTranscribe = 0;
    double transcribe = 0;
};

EngineTimes timeEngine(const QString &modelPath, const std::vector<float> &samples)
{
    QElapsedTimer timer;
    timer.start();
    const auto loaded = awaitTask(WhisperCppEngine::load(modelPath, benchThreads), 300000);
    EXPECT_TRUE(loaded.succeeded()) << loaded.errorText().toStdString();
    if (!loaded.succeeded())
        return {};
    QElapsedTimer transcribing;
    transcribing.start();
    const auto transcribed = awaitFuture((*loaded.value)->transcribe(samples), 600000);
    EXPECT_TRUE(transcribed.succeeded());
    if (!transcribed.succeeded())
        return {};
    return {seconds(timer), seconds(transcribing)};
}

// whisper-cli from the start of its process to its exit: it reads the model
// and the recording, transcribes and prints. NaN, and a failure saying why,
// when it did not run to a good end.
double timeWhisperCli(const QString &cli, const QString &modelPath, const QString &wavPath)
{
    QProcess whisperCli;
    QElapsedTimer timer;
    timer.start();
    whisperCli.start(cli, {u"-m"_s, modelPath, u"-f"_s, wavPath, u"-t"_s, QString::number(benchThreads), u"-bs"_s,
                           u"1"_s, u"-np"_s});
    const bool finished = whisperCli.waitForFinished(600000);
    const double elapsed = seconds(timer);
    if (finished && whisperCli.exitStatus() == QProcess::NormalExit && whisperCli.exitCode() == 0)
        return elapsed;
    ADD_FAILURE() << "whisper-cli failed: " << whisperCli.errorString().toStdString() << ' '
                  << whisperCli.readAllStandardError().toStdString();
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

// Our engine against whisper.cpp's own whisper-cli from the same sources, on
// the same generated model of base dimensions and the same speech, both with
// two threads and greedy decoding. whisper-cli loads its model in every run,
// so the engine is timed from its model file too; its stop-to-text step is
// printed beside. OTTAVEL_WHISPER_CLI names the program.
TEST(WhisperBench, DISABLED_ModelToTextAgainstWhisperCli)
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
    const double speechSeconds = double(pcm.size() / 2) / sampleRate;

    std::vector<float> samples(size_t(pcm.size() / 2));
    const auto *raw = reinterpret_cast<const qint16 *>(pcm.constData());
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(raw[i]) / 32768.0f;

    const int rounds = benchRounds();
    BenchComparison modelToText("Ottavel", "whisper-cli");
    BenchSamples stopToText;
    BenchSamples realTimeFactor;
    for (int round = 0; round < rounds; ++round) {
        EngineTimes ours;
        double theirs = 0;
        inTurns(
            round, [&] { ours = timeEngine(modelPath, samples); },
            [&] { theirs = timeWhisperCli(cli, modelPath, wavPath); });
        modelToText.add(ours.loadAndTranscribe, theirs);
        if (ours.transcribe <= 0)
            continue;
        stopToText.add(ours.transcribe);
        realTimeFactor.add(ours.transcribe / speechSeconds);
    }

    printBenchTitle("Whisper, " + benchFigure(speechSeconds) + " s of speech, " + std::to_string(benchThreads)
                        + " threads, model of base dimensions (random weights)",
                    rounds);
    modelToText.print("model file to text (load and transcribe)", "s");
    std::cout << "  Ottavel stop-to-text (transcribe only): " << stopToText.summary("s") << ", real-time factor "
              << realTimeFactor.summary() << '\n';
}
