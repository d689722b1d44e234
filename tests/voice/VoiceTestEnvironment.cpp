/*
 * Starts one PulseAudio server for the whole test program through a gtest global environment that
 * is registered during static initialisation. Either the server or its error text is kept in
 * file-level state that the accessors read.
 */
#include "voice/VoiceTestEnvironment.h"

#include "support/PulseAudioServer.h"

#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<PulseAudioServer> server;
std::string failure;

class SoundServerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        auto started = std::make_unique<PulseAudioServer>();
        // Only a server that started is kept, so voiceSoundServer returns null exactly when
        // failure holds a reason.
        if (started->start())
            server = std::move(started);
        else
            failure = started->errorString().toStdString();
    }

    void TearDown() override { server.reset(); }
};

[[maybe_unused]] const auto *registered = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

} // namespace

PulseAudioServer *voiceSoundServer()
{
    return server.get();
}

const char *voiceSoundServerFailure()
{
    return failure.c_str();
}

size_t goForwardSamplesCaptured()
{
    constexpr size_t heldBySoundServer = 800;
    // The file holds 16-bit samples, so bytes / 2 is the sample count: a 92,000-byte file gives
    // 46,000 samples, less 800, or 45,200.
    return size_t(QFileInfo(QString::fromLatin1(goForwardRecording)).size() / 2) - heldBySoundServer;
}
