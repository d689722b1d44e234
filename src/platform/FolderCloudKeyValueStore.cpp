#include "platform/FolderCloudKeyValueStore.h"

#include "platform/DataFolder.h"
#include "platform/StoreKeeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <chrono>

namespace {

const QString valueSuffix = QStringLiteral(".value");

// Long enough for a sync tool to finish replacing a file, short enough that
// another device's edit shows up at once.
constexpr std::chrono::milliseconds settleDelay{100};

} // namespace

FolderCloudKeyValueStore::FolderCloudKeyValueStore(QString folder, QObject *parent)
    : CloudKeyValueStore(parent)
    , m_folder(std::move(folder))
{
    DataFolder::create(m_folder);
    // A sync tool would copy them to every other device.
    StoreFile::removeAbandonedWrites(m_folder,
                                     [](QStringView name) { return keyForFileName(name.toString()).has_value(); });
    m_known = readFolder();

    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(settleDelay);
    connect(&m_settleTimer, &QTimer::timeout, this, &FolderCloudKeyValueStore::folderChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settleTimer, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settleTimer, qOverload<>(&QTimer::start));
    watchFolder();
}

QString FolderCloudKeyValueStore::defaultFolder()
{
    return DataFolder::path() + QStringLiteral("/cloud");
}

QString FolderCloudKeyValueStore::fileNameForKey(const QString &key)
{
    QByteArray encoded = key.toUtf8().toPercentEncoding();
    // "." and ".." are unreserved in percent-encoding but must not lead a
    // file name: they would name the folder itself, its parent or a hidden file.
    if (encoded.startsWith('.'))
        encoded.replace(0, 1, "%2E");
    return QString::fromLatin1(encoded) + valueSuffix;
}

std::optional<QString> FolderCloudKeyValueStore::keyForFileName(const QString &fileName)
{
    if (!fileName.endsWith(valueSuffix))
        return std::nullopt;
    const QString stem = fileName.chopped(valueSuffix.size());
    const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(stem.toLatin1()));
    if (fileNameForKey(key) != fileName)
        return std::nullopt;
    return key;
}

QString FolderCloudKeyValueStore::folder() const
{
    return m_folder;
}

std::optional<QByteArray> FolderCloudKeyValueStore::data(const QString &key) const
{
    return readValue(pathForKey(key));
}

std::optional<QByteArray> FolderCloudKeyValueStore::readValue(const QString &path)
{
    std::optional<StoreSetAside> notRead;
    std::optional<QByteArray> bytes = StoreFile::read(path, maximumValueSize, &notRead);
    if (notRead) {
        notRead->moment = StoreSetAside::Moment::whileRunning;
        StoreKeeper::shared()->reportSetAside(*notRead);
    }
    return bytes;
}

void FolderCloudKeyValueStore::setData(const QByteArray &value, const QString &key)
{
    if (value.size() > maximumValueSize)
        return;
    QMutexLocker lock(&m_mutex);
    // A value that is not written is told, and written once it can; until
    // then another device does not see it.
    if (StoreKeeper::shared()->save(pathForKey(key), tr("the copy in the cloud folder"), value))
        m_known.insert(key, value);
}

void FolderCloudKeyValueStore::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    const QString path = pathForKey(key);
    if (QFile::remove(path) || !QFile::exists(path))
        m_known.remove(key);
}

bool FolderCloudKeyValueStore::synchronize()
{
    reportExternalChanges();
    return QFileInfo(m_folder).isDir();
}

QString FolderCloudKeyValueStore::pathForKey(const QString &key) const
{
    return m_folder + u'/' + fileNameForKey(key);
}

QHash<QString, QByteArray> FolderCloudKeyValueStore::readFolder() const
{
    QHash<QString, QByteArray> values;
    // System also lists dangling links and pipes, which the read then moves
    // aside like any other link standing at a value's name.
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const auto key = keyForFileName(name);
        if (!key)
            continue;
        if (auto bytes = readValue(m_folder + u'/' + name))
            values.insert(*key, *bytes);
    }
    return values;
}

QStringList FolderCloudKeyValueStore::takeExternalChanges()
{
    QMutexLocker lock(&m_mutex);
    QHash<QString, QByteArray> current = readFolder();
    QStringList changed;
    for (auto it = current.constBegin(); it != current.constEnd(); ++it) {
        const auto known = m_known.constFind(it.key());
        if (known == m_known.constEnd() || *known != it.value())
            changed << it.key();
    }
    for (auto it = m_known.constBegin(); it != m_known.constEnd(); ++it) {
        if (!current.contains(it.key()))
            changed << it.key();
    }
    m_known = std::move(current);
    changed.sort();
    return changed;
}

void FolderCloudKeyValueStore::watchFolder()
{
    // A file replaced by a rename is a new file: drop the old watches and
    // watch whatever is there now.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (m_watcher.directories().isEmpty() && DataFolder::create(m_folder))
        m_watcher.addPath(m_folder);
    QStringList paths;
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (keyForFileName(name))
            paths << m_folder + u'/' + name;
    }
    if (!paths.isEmpty())
        m_watcher.addPaths(paths);
}

void FolderCloudKeyValueStore::folderChanged()
{
    watchFolder();
    reportExternalChanges();
}

void FolderCloudKeyValueStore::reportExternalChanges()
{
    const QStringList changed = takeExternalChanges();
    if (!changed.isEmpty())
        Q_EMIT changedExternally(changed);
}
