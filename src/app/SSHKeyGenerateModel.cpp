/*
 * Generates an Ed25519 key through the key store, with a comment prefilled from the login name.
 * SSHKeyForm::finishWhenStored handles the outcome and drives m_isGenerating.
 */
#include "app/SSHKeyGenerateModel.h"

#include "common/TrimmedOrFallback.h"
#include "platform/LoginName.h"

using namespace Qt::StringLiterals;

SSHKeyGenerateModel::SSHKeyGenerateModel(QObject *parent)
    : SSHKeyForm(parent)
    , m_comment(defaultComment(loginName()))
{
}

QString SSHKeyGenerateModel::defaultComment(const QString &loginName)
{
    // E.g. "dev" gives "dev@ottavel"; a blank name gives "ottavel@ottavel".
    return trimmedOrFallback(loginName, u"ottavel"_s) + u"@ottavel"_s;
}

void SSHKeyGenerateModel::setComment(const QString &comment)
{
    if (m_comment == comment)
        return;
    m_comment = comment;
    Q_EMIT formChanged();
}

void SSHKeyGenerateModel::generate()
{
    // canGenerate also blocks a second start while m_isGenerating is on.
    if (!canGenerate() || !keyStore())
        return;
    finishWhenStored(keyStore()->generateEd25519Key(name(), m_comment), m_isGenerating);
}
