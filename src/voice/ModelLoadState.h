#pragma once

#include <QString>

#include <optional>

// Where the on-device engine stands in getting its model ready. Equal by case
// and payload: two downloads are equal when neither has a fraction or both
// have the same one; two failures when their texts are equal.
class ModelLoadState
{
public:
    enum class Phase { Idle, Downloading, Preparing, Ready, Failed };

    static ModelLoadState idle();
    // The download's own fraction when it is above 0 (not clamped), else none.
    static ModelLoadState downloading(std::optional<double> fraction = std::nullopt);
    static ModelLoadState preparing();
    static ModelLoadState ready();
    // "Failed to load Whisper model: " followed by the underlying description.
    static ModelLoadState failed(const QString &message);

    Phase phase() const { return m_phase; }
    // Downloading only.
    std::optional<double> fraction() const { return m_fraction; }
    // Failed only.
    QString failureMessage() const { return m_failureMessage; }

    bool operator==(const ModelLoadState &) const = default;

private:
    explicit ModelLoadState(Phase phase) : m_phase(phase) {}

    Phase m_phase;
    std::optional<double> m_fraction;
    QString m_failureMessage;
};
