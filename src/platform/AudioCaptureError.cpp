/*
 * Builds the capture's errors, each with a fixed description shown to the user; serverRefused adds
 * the server's own reason. what() returns a UTF-8 copy kept inside the error, so its pointer lives
 * as long as the error.
 */
#include "platform/AudioCaptureError.h"

using namespace Qt::StringLiterals;

AudioCaptureError::AudioCaptureError(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toStdString())
{
}

AudioCaptureError AudioCaptureError::inputClosed()
{
    return AudioCaptureError(u"The sound server closed the audio input; it may have been unplugged."_s);
}

AudioCaptureError AudioCaptureError::serverGone()
{
    return AudioCaptureError(u"The connection to the sound server was lost."_s);
}

AudioCaptureError AudioCaptureError::unreadable()
{
    return AudioCaptureError(u"The audio input could not be read."_s);
}

AudioCaptureError AudioCaptureError::serverSilent()
{
    return AudioCaptureError(u"The sound server did not answer."_s);
}

AudioCaptureError AudioCaptureError::serverRefused(const QString &reason)
{
    return AudioCaptureError(u"The sound server refused the app: %1."_s.arg(reason));
}

AudioCaptureError AudioCaptureError::noServer()
{
    return AudioCaptureError(u"No sound server answered."_s);
}

AudioCaptureError AudioCaptureError::noInput()
{
    return AudioCaptureError(u"No audio input device is available."_s);
}
