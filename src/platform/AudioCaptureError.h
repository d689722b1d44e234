#pragma once

#include <QString>

#include <exception>
#include <string>

// Why the microphone could not be opened, or why a recording ended on its
// own; its description is shown as is.
class AudioCaptureError : public std::exception
{
public:
    explicit AudioCaptureError(QString description);

    // The sound server ended the stream: its source went away (a headset
    // unplugged, a module unloaded) with no other source to move it to, or
    // someone ended it in a mixer.
    static AudioCaptureError inputClosed();
    // The connection to the sound server broke (the server stopped).
    static AudioCaptureError serverGone();
    // Any other failure of a running stream.
    static AudioCaptureError unreadable();
    // The sound server took the connection and never answered (it hangs).
    static AudioCaptureError serverSilent();
    // The sound server turned the app away, for its own reason (libpulse's
    // text, "Access denied" when the app may not use it).
    static AudioCaptureError serverRefused(const QString &reason);
    // The server has no source.
    static AudioCaptureError noInput();
    // No sound server listens where the app looks for one (none runs, or
    // the one that ran has gone).
    static AudioCaptureError noServer();

    QString errorDescription() const { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_description;
    std::string m_what;
};
