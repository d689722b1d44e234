#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A private PulseAudio server for the tests of one program: `pulseaudio -n`
// with its own runtime folder, a unix socket, a null sink as the speaker and
// a remapped source of the sink's monitor as the only input (Qt lists no
// monitor sources), which is the default input. start() sets PULSE_SERVER in
// this process, so it must run before Qt Multimedia first looks for devices.
// What is played into the speaker comes back from the microphone in real
// time.
class PulseAudioServer
{
public:
    static constexpr const char *speakerName = "ottavel_speaker";
    static constexpr const char *microphoneName = "ottavel_microphone";

    PulseAudioServer();
    // Stops the server (by its process id) and removes its folder.
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer &) = delete;
    PulseAudioServer &operator=(const PulseAudioServer &) = delete;

    // Starts the server and waits until it answers; errorString() says why
    // not. After kill(), starts it again on the same socket.
    bool start();
    QString errorString() const { return m_error; }

    // Plays raw 16 kHz mono signed 16-bit little-endian audio into the
    // speaker in real time; the process ends when all of it was played.
    std::unique_ptr<QProcess> play(const QString &rawFile) const;
    // Waits, running the event loop, until the playback has ended; false on
    // a failed playback.
    static bool waitForPlayback(QProcess &playback);

    // The capture streams that clients have open (`pactl list short
    // source-outputs`, without the remapped source's own).
    int captureStreamCount() const;
    // Takes the microphone away (the server then has no input Qt lists: its
    // default source is the speaker's monitor) and gives it back; each waits
    // until Qt's device list shows the change.
    bool removeMicrophone();
    bool restoreMicrophone();
    // Takes the speaker away, and with it the microphone remapped from its
    // monitor if that is there (the server then has no source at all: the
    // streams recording are ended), and gives the speaker back alone.
    bool removeSpeaker();
    bool restoreSpeaker();
    // Kills the server, as a crash would end it: its clients lose their
    // connection with no word from it.
    void kill();
    // Stops the server's process (SIGSTOP), as a server that hangs: it keeps
    // every connection and answers nothing, until resume().
    bool pause();
    bool resume();

    // Opens a second way in, on a loopback TCP port, that lets in only
    // clients holding the server's cookie (or none, given a wrong one:
    // "Access denied"); its address for PULSE_SERVER.
    std::optional<QString> openCookieDoor();

    // Runs pactl against the server; its output, or nothing when it failed.
    std::optional<QString> pactl(const QStringList &arguments) const;

private:
    QString socketPath() const;
    bool loadSpeaker();
    bool loadMicrophone();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_speakerModule;
    QString m_microphoneModule;
    QString m_error;
};
