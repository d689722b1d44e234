#pragma once

#include "records/AuthMethod.h"
#include "records/HostTerminalProfile.h"
#include "common/ReferenceDate.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// A saved host: where the SSH server is, who signs in and how, how the host
// is filed in the host list, tmux and jump-host choices, and its terminal
// overrides. A plain value; the host store keeps the list and its files.
struct Host
{
    Q_GADGET
    QML_VALUE_TYPE(host)

    Q_PROPERTY(QUuid id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    // The address as the user entered it (a name, IPv4 or IPv6, maybe bracketed).
    Q_PROPERTY(QString hostname MEMBER hostname)
    Q_PROPERTY(qint64 port MEMBER port)
    Q_PROPERTY(QString username MEMBER username)
    // "password" or "privateKey".
    Q_PROPERTY(QString authMethod READ authMethodRawValue)
    Q_PROPERTY(bool favorite MEMBER favorite)
    // The group's name, or an empty text for an ungrouped host.
    Q_PROPERTY(QString group READ groupText)
    Q_PROPERTY(QStringList tags MEMBER tags)
    // When a terminal last connected; an invalid date for never.
    Q_PROPERTY(QDateTime lastConnectedAt READ lastConnectedDate)
    Q_PROPERTY(bool attachTmux MEMBER attachTmux)
    Q_PROPERTY(QString tmuxSessionName MEMBER tmuxSessionName)
    Q_PROPERTY(bool requireBiometrics MEMBER requireBiometrics)
    Q_PROPERTY(QDateTime modifiedAt MEMBER modifiedAt)

public:
    QUuid id;
    QString name;
    QString hostname;
    // Stores, the editor and the cloud merge take only ports that
    // isValidPort accepts (see refusal()).
    qint64 port = 22;
    QString username;
    AuthMethod authMethod = AuthMethod::password;
    // The reusable key used with `privateKey`; absent means the host's own key.
    std::optional<QUuid> keyIdentityID;
    bool favorite = false;
    // Never empty once read.
    std::optional<QString> group;
    QStringList tags;
    std::optional<QDateTime> lastConnectedAt;
    bool attachTmux = false;
    QString tmuxSessionName = defaultTmuxSessionName();
    // The saved host to connect through; absent for a direct connection.
    std::optional<QUuid> jumpHostID;
    std::optional<HostTerminalProfile> terminalProfile;
    // The host's secrets are read only after the user confirms presence.
    bool requireBiometrics = false;
    QDateTime modifiedAt = ReferenceDate::distantPast();

    static QString defaultTmuxSessionName();

    QString authMethodRawValue() const { return authMethod.rawValue(); }
    QString groupText() const { return group.value_or(QString()); }
    QDateTime lastConnectedDate() const { return lastConnectedAt.value_or(QDateTime()); }

    // JSON form: one object keyed by field name; ids as upper-case UUID text,
    // dates as seconds since 2001. Reading applies the defaults and clean-up
    // of stored hosts (trimmed group, tag de-duplication, a normalised
    // profile) and gives no host when a required key is missing or null, or
    // any key of the host itself has the wrong type.
    QJsonObject toJson() const;
    // The JSON form over an earlier record of this host, as another device
    // or a newer version wrote it: the keys it holds that this build does
    // not know stay, in the terminal profile's object too.
    QJsonObject toJson(const QJsonObject &earlier) const;
    static std::optional<Host> fromJson(const QJsonValue &value);
    // A whole stored list: compact JSON array. Reading fails as a whole when
    // the bytes are not a JSON array or any one host does not read.
    static QByteArray listToJson(const QList<Host> &hosts);
    static std::optional<QList<Host>> listFromJson(const QByteArray &json);

    // Whether a port can be dialled: 1 to 65535.
    static bool isValidPort(qint64 port);

    // Why this host cannot be saved nor taken from a store or the cloud (a
    // port no one can dial, a text past its TextBounds bound), as a clause
    // ("its port is 70000, not 1 to 65535"); nothing when it can.
    std::optional<QString> refusal() const;
    // The first refusal of a list's hosts, as said of the file that holds
    // them ("a host in it is refused: ...").
    static std::optional<QString> listRefusal(const QList<Host> &hosts);

    // The address to dial: the trimmed text, or the part inside a leading
    // "[...]" (IPv6 literals, a trailing ":port" dropped).
    static QString connectionHostname(const QString &hostname);
    // The tags typed in the editor: split at "," and cleaned like stored tags
    // (trimmed, empty ones dropped, each kept only at its first case- and
    // diacritic-insensitive spelling).
    static QStringList parseTags(const QString &text);
    // The jump host to store: absent when none was chosen, when it is the host
    // itself, or when no saved host has that id.
    static std::optional<QUuid> validatedJumpHostID(const std::optional<QUuid> &chosen,
                                                    const std::optional<QUuid> &ownID,
                                                    const QList<Host> &savedHosts);
    // The saved host named by the host's jumpHostID, first in list order;
    // none when it names none. What every connection through a jump host is
    // given; one that goes through a jump host of its own is handed over as
    // it is, and the connection refuses the chain.
    static std::optional<Host> savedJumpHost(const Host &host, const QList<Host> &savedHosts);

    // The host order: favourites first, then name, hostname and user name by
    // the current locale's case-insensitive comparison, then port, then the
    // id's upper-case text. A total order on distinct ids.
    static bool sortsBefore(const Host &a, const Host &b);
    // Most recently connected first; never-connected last; ties in host order.
    static bool recentSortsBefore(const Host &a, const Host &b);
    // Stable sorts by the two orders.
    static void sortByHostOrder(QList<Host> &hosts);
    static void sortByRecentOrder(QList<Host> &hosts);

    // Whether every white-space separated token of the search text occurs,
    // ignoring case and diacritics, in the name, hostname, user name, port,
    // group or a tag. An empty search matches every host.
    static bool matchesSearch(const Host &host, const QString &searchText);

    // The saved hosts that may serve as the jump host of the edited host, in
    // host order: every other one (all hosts for a new one) that connects
    // directly, since a connection goes through one jump host only.
    static QList<Host> jumpHostCandidates(const QList<Host> &savedHosts, const std::optional<QUuid> &editedHostID);

    friend bool operator==(const Host &, const Host &) = default;
};

size_t qHash(const Host &host, size_t seed = 0);
