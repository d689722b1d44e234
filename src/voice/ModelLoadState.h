#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// Where the on-device engine stands in getting its model ready. Equal by case
// and payload: two downloads are equal when neither has a fraction or both
// have the same one; two failures when their texts are equal.
class ModelLoadState
{
    Q_GADGET
    QML_VALUE_TYPE(modelLoadState)

    Q_PROPERTY(Phase phase READ phase CONSTANT)
    /// False while downloading without a known fraction, and in every other phase.
    Q_PROPERTY(bool hasFraction READ hasFraction CONSTANT)
    /// 0 when there is none.
    Q_PROPERTY(double fraction READ fractionOrZero CONSTANT)
    Q_PROPERTY(QString failureMessage READ failureMessage CONSTANT)

public:
    enum class Phase { Idle, Downloading, Preparing, Ready, Failed };
    Q_ENUM(Phase)

    // Idle; QML needs a default value.
    ModelLoadState() = default;

    static ModelLoadState idle();
    // The download's own fraction when it is above 0 (not clamped), else none.
    static ModelLoadState downloading(std::optional<double> fraction = std::nullopt);
    static ModelLoadState preparing();
    static ModelLoadState ready();
    // "Couldn't download the Whisper model: " or "Failed to load Whisper
    // model: ", followed by the underlying description.
    static ModelLoadState failed(const QString &message);

    Phase phase() const { return m_phase; }
    // Downloading only.
    std::optional<double> fraction() const { return m_fraction; }
    bool hasFraction() const { return m_fraction.has_value(); }
    double fractionOrZero() const { return m_fraction.value_or(0); }
    // Failed only.
    QString failureMessage() const { return m_failureMessage; }

    bool operator==(const ModelLoadState &) const = default;

private:
    explicit ModelLoadState(Phase phase) : m_phase(phase) {}

    Phase m_phase = Phase::Idle;
    std::optional<double> m_fraction;
    QString m_failureMessage;
};
