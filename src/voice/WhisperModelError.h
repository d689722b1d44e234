#pragma once

#include <QString>

#include <exception>
#include <string>

// Why a model file could not be downloaded, installed or loaded; shown after
// "Couldn't download the Whisper model: " or "Failed to load Whisper model: ".
class WhisperModelError : public std::exception
{
public:
    explicit WhisperModelError(QString description);

    QString errorDescription() const { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_description;
    std::string m_what;
};
