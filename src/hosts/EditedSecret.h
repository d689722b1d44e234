#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// One of a host's credentials while its editor is open: the password, or the
// host's own private key with its passphrase (the "companion" value). The
// stored value is held here only to be written back on save (with the
// host's protection setting) and is never handed to QML; QML sees what the
// editor may show: whether something is stored, whether it is being replaced
// or removed, or why it could not be read. Typed values come in through
// setNewValue and setNewCompanion.
//
// A credential that could not be read (cancelled authentication, locked
// keyring) cannot be changed, and saving leaves its items alone.
class EditedSecret : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The host editor owns its credentials.")

    /// What the credential's rows show.
    Q_PROPERTY(Mode mode READ mode NOTIFY changed)
    /// A value is stored for the host (even while it is being replaced or
    /// removed), so "Keep" has something to go back to.
    Q_PROPERTY(bool hasStoredValue READ hasStoredValue NOTIFY changed)
    /// The value that saving would write is not blank.
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
    /// Why the stored value could not be read; empty otherwise.
    Q_PROPERTY(QString unreadableReason READ unreadableReason NOTIFY changed)

public:
    enum class Mode {
        // The stored value is being read.
        Loading,
        // A new value is typed or pasted (nothing stored, or replacing).
        Input,
        // The stored value is kept.
        Stored,
        // A value made by the app (a generated key) awaits saving.
        Generated,
        // The stored value will be removed on save.
        Removed,
        // The stored value could not be read; it stays as it is.
        Unreadable,
    };
    Q_ENUM(Mode)

    explicit EditedSecret(QObject *parent = nullptr);
    ~EditedSecret() override;

    Mode mode() const { return m_mode; }
    bool hasStoredValue() const { return m_hasStoredValue; }
    bool hasValue() const;
    QString unreadableReason() const { return m_unreadableReason; }

    // Results of reading the stored items.
    void beginLoading();
    // Takes the values over, so that wipe() reaches the only copy.
    void setStored(QString value, QString companion = {});
    void setNotStored();
    void setUnreadable(const QString &reason);

    // The user's choices; each does nothing where it does not apply.
    // Shows an empty input in place of the stored or generated value.
    Q_INVOKABLE void replace();
    // Marks the stored value for removal, or drops a generated one.
    Q_INVOKABLE void remove();
    // Goes back to the stored value, dropping what was typed.
    Q_INVOKABLE void keepStored();
    Q_INVOKABLE void setNewValue(const QString &value);
    Q_INVOKABLE void setNewCompanion(const QString &companion);
    // Takes a value made by the app in place of anything else.
    void setGenerated(const QString &value);

    // Whether saving must leave the stored items as they are.
    bool isUntouchable() const { return m_mode == Mode::Loading || m_mode == Mode::Unreadable; }
    bool isRemoved() const { return m_mode == Mode::Removed; }
    // The value saving writes; none when untouchable or removed.
    std::optional<QString> value() const;
    // The companion value that goes with value(); empty when there is none.
    QString companion() const;

    // Overwrites and drops every value held; the credential is then left
    // untouchable until it is loaded again.
    void wipe();

Q_SIGNALS:
    void changed();
    // The typed input was dropped; fields showing it should empty.
    void inputCleared();

private:
    void setMode(Mode mode);
    void clearNewValues();
    void wipeValues();

    Mode m_mode = Mode::Input;
    bool m_hasStoredValue = false;
    QString m_storedValue;
    QString m_storedCompanion;
    QString m_newValue;
    QString m_newCompanion;
    QString m_unreadableReason;
};
