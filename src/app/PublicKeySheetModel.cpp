/*
 * Holds the line and key name that the public-key sheet shows. It copies the line through
 * CopyFeedback and saves it through PublicKeyExport, turning a failure text into saveFailed.
 */
#include "app/PublicKeySheetModel.h"

#include "app/PublicKeyExport.h"

PublicKeySheetModel::PublicKeySheetModel(QObject *parent)
    : PublicKeySheetModel(TerminalRepeatScheduler::eventLoop(), parent)
{
}

PublicKeySheetModel::PublicKeySheetModel(TerminalRepeatScheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_copy(scheduler, [this] { Q_EMIT didCopyChanged(); })
{
}

void PublicKeySheetModel::setPublicKey(const QString &publicKey)
{
    if (m_publicKey == publicKey)
        return;
    m_publicKey = publicKey;
    Q_EMIT publicKeyChanged();
}

void PublicKeySheetModel::setKeyName(const QString &keyName)
{
    if (m_keyName == keyName)
        return;
    m_keyName = keyName;
    Q_EMIT keyNameChanged();
}

QString PublicKeySheetModel::fileName() const
{
    // keyNameChanged is its notify signal, since the key name alone decides it.
    return PublicKeyExport::fileName(m_keyName);
}

void PublicKeySheetModel::copyPublicKey()
{
    // The sheet shows one line, so any non-empty mark will do.
    m_copy.copy(QStringLiteral("sheet"), m_publicKey);
}

void PublicKeySheetModel::savePublicKey(const QUrl &file)
{
    const QString failure = PublicKeyExport::save(file, m_publicKey);
    if (!failure.isEmpty())
        Q_EMIT saveFailed(failure);
}
