#pragma once

#include <QString>

// Where a queued transfer stands. A failed transfer carries the text shown
// for it; states compare by kind and, for a failure, by that text.
class TransferState
{
public:
    enum class Kind {
        Failed,
        Queued,
        Preparing,
        Running,
        Cancelling,
        Completed,
        Cancelled,
    };

    TransferState(Kind kind = Kind::Queued);
    static TransferState failed(const QString &message);

    Kind kind() const { return m_kind; }
    // The failure's text; empty for every other state.
    QString failureMessage() const { return m_failureMessage; }
    // Completed, cancelled or failed.
    bool isFinished() const;
    // Preparing, running or cancelling.
    bool isInFlight() const;
    // The state's stored name in lowerCamelCase ("queued", "failed", ...).
    QString name() const;

    bool operator==(const TransferState &) const = default;

private:
    Kind m_kind;
    QString m_failureMessage;
};
