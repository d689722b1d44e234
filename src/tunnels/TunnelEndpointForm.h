#pragma once

#include "ssh/LocalPortForwardConfiguration.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <initializer_list>
#include <optional>

// The endpoint fields of a local forward's form, as typed: where to listen
// and what the host's SSH server connects to, with the check of each field.
// The tunnels sheet's ad hoc form and the profile editor are such forms;
// each lists the checks in the order its screen asks for them and adds its
// own fields. Every change of a field is reported as formChanged.
class TunnelEndpointForm : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

    /// The endpoints as typed.
    Q_PROPERTY(QString localBindHost READ localBindHost WRITE setLocalBindHost NOTIFY formChanged)
    Q_PROPERTY(QString localPortText READ localPortText WRITE setLocalPortText NOTIFY formChanged)
    Q_PROPERTY(QString remoteHost READ remoteHost WRITE setRemoteHost NOTIFY formChanged)
    Q_PROPERTY(QString remotePortText READ remotePortText WRITE setRemotePortText NOTIFY formChanged)

public:
    enum class Field { localBindHost, localPort, remoteHost, remotePort };

    explicit TunnelEndpointForm(QObject *parent = nullptr);

    QString localBindHost() const { return m_localBindHost; }
    void setLocalBindHost(const QString &text);
    QString localPortText() const { return m_localPortText; }
    void setLocalPortText(const QString &text);
    QString remoteHost() const { return m_remoteHost; }
    void setRemoteHost(const QString &text);
    QString remotePortText() const { return m_remotePortText; }
    void setRemotePortText(const QString &text);

    // The field's warning: a host that is empty once trimmed, a port that
    // TunnelProfile::parsePort refuses; nothing when the field is fine.
    std::optional<QString> endpointProblem(Field field) const;
    // The warning of the first field in `order` that has one.
    std::optional<QString> firstEndpointProblem(std::initializer_list<Field> order) const;
    // The forward the fields describe, hosts trimmed; nothing while any
    // field has a warning.
    std::optional<LocalPortForwardConfiguration> forward() const;

    // The map a form hands to another (the sheet's forward as a new
    // profile's starting point): {localBindHost, localPort, remoteHost,
    // remotePort}.
    static QVariantMap forwardMap(const LocalPortForwardConfiguration &forward);
    // A forward from such a map, hosts trimmed; missing ports read 0.
    static LocalPortForwardConfiguration forwardFromMap(const QVariantMap &map);

Q_SIGNALS:
    void formChanged();

protected:
    // Sets one text of the form; a change is reported as formChanged.
    void setFormText(QString &field, const QString &text);
    // Shows a forward's endpoints, ports as decimal numbers, without a
    // report: the caller emits formChanged once the whole form is filled.
    void fillEndpoints(const LocalPortForwardConfiguration &forward);

private:
    QString m_localBindHost = QStringLiteral("127.0.0.1");
    QString m_localPortText = QStringLiteral("8080");
    QString m_remoteHost = QStringLiteral("127.0.0.1");
    QString m_remotePortText = QStringLiteral("8080");
};
