#include "platform/AudioCaptureError.h"

AudioCaptureError::AudioCaptureError(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toStdString())
{
}
