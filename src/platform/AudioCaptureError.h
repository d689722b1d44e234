#pragma once

#include <QString>

#include <exception>
#include <string>

// Why the microphone could not be opened; its description is shown as is.
class AudioCaptureError : public std::exception
{
public:
    explicit AudioCaptureError(QString description);

    QString errorDescription() const { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_description;
    std::string m_what;
};
