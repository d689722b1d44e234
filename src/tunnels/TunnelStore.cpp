/*
 * Keeps the saved tunnel profiles in memory, loaded once by the constructor through the shared
 * StoreKeeper. After each upsert or removal, the whole list is written back through the keeper.
 * Mutations emit profilesChanged before writing and return the write's result, so callers learn of
 * failures while the change stays in memory.
 */
#include "tunnels/TunnelStore.h"

#include "platform/DataFolder.h"
#include "platform/StoreKeeper.h"
#include "stores/StoreProblemText.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

TunnelStore::TunnelStore(QObject *parent)
    : TunnelStore(defaultFilePath(), parent)
{
}

TunnelStore::TunnelStore(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_keeper(StoreKeeper::shared())
    , m_filePath(filePath)
{
    // A folder that cannot be made only means that the saves will fail.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // A missing or unreadable file leaves the list empty.
    load();
}

QString TunnelStore::defaultFilePath()
{
    return DataFolder::path() + QStringLiteral("/tunnels.json");
}

QList<TunnelProfile> TunnelStore::profiles(const QUuid &hostID) const
{
    QList<TunnelProfile> result;
    std::ranges::copy_if(m_profiles, std::back_inserter(result),
                         [&](const TunnelProfile &profile) { return profile.hostID == hostID; });
    TunnelProfile::sort(result);
    return result;
}

bool TunnelStore::upsert(const TunnelProfile &profile)
{
    TunnelProfile stored = profile.normalized();
    // This stamp replaces whatever modifiedAt the caller passed in.
    stored.modifiedAt = QDateTime::currentDateTimeUtc();
    const auto existing = std::ranges::find(m_profiles, stored.id, &TunnelProfile::id);
    // A profile with the same id is replaced in place, then the sort moves it wherever its new
    // fields put it.
    if (existing != m_profiles.end())
        *existing = std::move(stored);
    else
        m_profiles.append(std::move(stored));
    TunnelProfile::sort(m_profiles);
    // The signal comes before the write, so listeners see the change even when the write fails.
    Q_EMIT profilesChanged();
    return save();
}

bool TunnelStore::removeProfile(const QUuid &id)
{
    return removeIf([&](const TunnelProfile &profile) { return profile.id == id; });
}

bool TunnelStore::removeProfiles(const QUuid &hostID)
{
    return removeIf([&](const TunnelProfile &profile) { return profile.hostID == hostID; });
}

bool TunnelStore::removeIf(const std::function<bool(const TunnelProfile &)> &unwanted)
{
    // The signal fires only when something was removed, but the write runs either way.
    if (m_profiles.removeIf(unwanted) > 0)
        Q_EMIT profilesChanged();
    return save();
}

bool TunnelStore::save()
{
    return m_keeper->save(m_filePath, tr("your tunnels"), TunnelProfile::encodeList(m_profiles));
}

QString TunnelStore::saveFailureReason() const
{
    return StoreProblemText::toldFailure(*m_keeper, m_filePath);
}

void TunnelStore::load()
{
    auto decoded = m_keeper->load(m_filePath, &TunnelProfile::decodeList, &TunnelProfile::listRefusal);
    // When decoding fails, the list keeps its empty start.
    if (!decoded)
        return;
    TunnelProfile::sort(*decoded);
    m_profiles = std::move(*decoded);
}
