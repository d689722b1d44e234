#pragma once

#include "theme/OttavTheme.h"
#include "accessorykeys/TerminalAccessoryKey.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// A host's own overrides of the global terminal settings. Each override is
// optional; an absent one means the global setting applies.
struct HostTerminalProfile
{
    std::optional<OttavTheme> theme;
    std::optional<double> fontSize;
    std::optional<qint64> scrollbackLines;
    // The accessory bar's keys for this host, in bar order; an empty list is
    // an override too (no keys).
    std::optional<QList<TerminalAccessoryKey>> accessoryKeys;

    bool hasOverrides() const;

    // Limits the font size and scrollback length to the allowed values and
    // removes repeated keys; a profile that overrides nothing becomes absent.
    static std::optional<HostTerminalProfile> normalized(const std::optional<HostTerminalProfile> &profile);

    // Writes each present override under its field name.
    QJsonObject toJson() const;
    // The same over an earlier object of the profile: its keys that this
    // build does not know stay.
    QJsonObject toJson(const QJsonObject &earlier) const;
    // Never fails: an override that does not read (wrong type, unknown theme,
    // any unknown key name) is absent, and the values are limited as in
    // `normalized`. The result may override nothing.
    static HostTerminalProfile fromJson(const QJsonObject &object);

    // The same overrides limited to the allowed values, repeats removed.
    HostTerminalProfile withAllowedValues() const;

    friend bool operator==(const HostTerminalProfile &, const HostTerminalProfile &) = default;
};

size_t qHash(const HostTerminalProfile &profile, size_t seed = 0);
