#include "tunnels/TunnelStore.h"

#include "platform/DataFolder.h"
#include "platform/StoreFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

TunnelStore::TunnelStore(QObject *parent)
    : TunnelStore(defaultFilePath(), parent)
{
}

TunnelStore::TunnelStore(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    // A folder that cannot be made only means that the saves will fail.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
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
    stored.modifiedAt = QDateTime::currentDateTimeUtc();
    const auto existing = std::ranges::find(m_profiles, stored.id, &TunnelProfile::id);
    if (existing != m_profiles.end())
        *existing = std::move(stored);
    else
        m_profiles.append(std::move(stored));
    TunnelProfile::sort(m_profiles);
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
    if (m_profiles.removeIf(unwanted) > 0)
        Q_EMIT profilesChanged();
    return save();
}

bool TunnelStore::save()
{
    if (m_mustMoveFileAside) {
        StoreFile::moveAside(m_filePath);
        if (QFileInfo::exists(m_filePath))
            return false;
        m_mustMoveFileAside = false;
    }
    return StoreFile::write(m_filePath, TunnelProfile::encodeList(m_profiles));
}

QString TunnelStore::saveFailureReason() const
{
    const QFileInfo file(m_filePath);
    if (m_mustMoveFileAside)
        return tr("“%1” in %2 could not be read, and it could not be moved aside either, so it was not overwritten. "
                  "The change is kept until Ottavel quits.")
            .arg(file.fileName(), file.absolutePath());
    return tr("“%1” could not be written in %2. The change is kept until Ottavel quits.")
        .arg(file.fileName(), file.absolutePath());
}

void TunnelStore::load()
{
    auto decoded = StoreFile::load(m_filePath, &TunnelProfile::decodeList);
    if (!decoded) {
        // A file still there could not be moved aside; the next save must
        // not write over it.
        m_mustMoveFileAside = QFileInfo::exists(m_filePath);
        return;
    }
    TunnelProfile::sort(*decoded);
    m_profiles = std::move(*decoded);
}
