#pragma once

#include "support/LocalAccount.h"

#include <QString>
#include <QTemporaryDir>

// A temporary folder that the tests' account owns, for the files that a
// test's sessions read and write on the server side: a plain QTemporaryDir
// is root's and shut to everyone else. What the test itself puts there with
// writeLocalFile() and makeLocalFolder() (TestFiles.h) is the account's too.
class AccountFolder
{
public:
    explicit AccountFolder(const LocalAccount &account = LocalAccount::ofTests());

    // False when the folder could not be made or given to the account.
    bool isValid() const { return m_given; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_given = false;
};
