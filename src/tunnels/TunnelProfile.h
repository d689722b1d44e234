#pragma once

#include "common/ReferenceDate.h"
#include "ssh/LocalPortForwardConfiguration.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A saved local forward for one saved host: a label, where to listen and
// what the host's SSH server connects to. Holds no credentials: a tunnel
// uses the host's own settings and secrets. A plain value; TunnelStore
// keeps the list and its file.
struct TunnelProfile
{
    QUuid id;
    // Stored trimmed; may be empty.
    QString name;
    QUuid hostID;
    QString localBindHost;
    // No range is enforced: a profile read from the file keeps what it held,
    // and the tunnel refuses it when started.
    qint64 localPort = 0;
    QString remoteHost;
    qint64 remotePort = 0;
    // Stored and shown only; nothing starts a tunnel because of it.
    bool autoStart = false;
    QDateTime modifiedAt = ReferenceDate::distantPast();

    bool operator==(const TunnelProfile &) const = default;

    // The name, or "Untitled Tunnel" when it is empty.
    QString displayName() const;
    // Name and both hosts trimmed; nothing else changes.
    TunnelProfile normalized() const;
    // The forward this profile describes, hosts trimmed, ports as stored.
    LocalPortForwardConfiguration configuration() const;

    // The port for a typed text: trimmed, an optional sign and ASCII digits
    // only, in 1...65535; nothing otherwise.
    static std::optional<qint64> parsePort(const QString &text);

    // The profile order: display name, bind host (both without case, in the
    // user's locale), local port, remote host, remote port, then id text.
    static bool areInIncreasingOrder(const TunnelProfile &a, const TunnelProfile &b);
    static void sort(QList<TunnelProfile> &profiles);

    // JSON form: one object keyed by field name, ids as upper-case UUID
    // text, dates as seconds since 2001. Reading trims the texts, defaults a
    // missing "autoStart" to false and "modifiedAt" to the distant past, and
    // gives nothing for a missing required key or a mistyped value.
    QJsonObject toJson() const;
    static std::optional<TunnelProfile> fromJson(const QJsonValue &value);
    // "tunnels.json": one compact array. Reading fails as a whole when any
    // element does not read.
    static QByteArray encodeList(const QList<TunnelProfile> &profiles);
    static std::optional<QList<TunnelProfile>> decodeList(const QByteArray &bytes);
    // Why the profile cannot be saved nor read (a text past its TextBounds
    // bound), as a clause; nothing when it can. listRefusal: the first of a
    // list's, said of its file.
    std::optional<QString> refusal() const;
    static std::optional<QString> listRefusal(const QList<TunnelProfile> &profiles);
};
