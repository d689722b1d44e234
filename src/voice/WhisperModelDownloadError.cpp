/*
 * Stores the description and its UTF-8 copy for what() to return.
 */
#include "voice/WhisperModelDownloadError.h"

WhisperModelDownloadError::WhisperModelDownloadError(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toStdString())
{
}
