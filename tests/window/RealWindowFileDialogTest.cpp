#include "RealMainWindow.h"
#include "window/support/RealWindow.h"

#include "stores/SSHKeyStore.h"
#include "support/GeneratedKey.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// "Save Public Key…" of the key list in the app's window on a real X11
// display, typed into and clicked through the X server as a person does. The
// dialog opens in the home folder, which is a temporary folder here.
class RealWindowFileDialog : public RealMainWindow
{
protected:
    void SetUp() override
    {
        RealMainWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_home.isValid());
        m_previousHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        ASSERT_TRUE(QDir(m_home.path()).mkdir(u"keys"_s));
        const auto generated = generatedKey(*m_app->sshKeyStore(), u"Laptop"_s, {});
        ASSERT_TRUE(std::holds_alternative<SSHKeyIdentity>(generated));
        m_publicKey = std::get<SSHKeyIdentity>(generated).publicKey;
    }
    void TearDown() override
    {
        qputenv("HOME", m_previousHome);
        RealMainWindow::TearDown();
    }

    // Opens the save dialog from the key's row, with the keyboard in its
    // name field.
    void openSaveDialog()
    {
        if (!m_main.item(u"saveKeyButton"_s) || !m_main.item(u"saveKeyButton"_s)->isVisible()) {
            ASSERT_TRUE(xclick(m_main.shown(u"settingsButton"_s)));
            ASSERT_TRUE(xclick(m_main.revealed(u"sshKeysRow"_s)));
        }
        ASSERT_TRUE(xclick(m_main.revealed(u"saveKeyButton"_s)));
        QQuickItem *field = m_main.shown(u"fileDialogNameField"_s);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }));
    }
    bool holdsTheKey(const QString &relative) const
    {
        return QTest::qWaitFor([&] {
            QFile file(QDir(m_home.path()).filePath(relative));
            return file.open(QIODevice::ReadOnly) && file.readAll() == m_publicKey.toUtf8() + '\n';
        });
    }

    QTemporaryDir m_home;
    QByteArray m_previousHome;
    QString m_publicKey;
};

} // namespace

// The key's name is offered, chosen up to its ".pub": typing replaces it.
TEST_F(RealWindowFileDialog, SavesUnderATypedNameWithReturn)
{
    openSaveDialog();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m_main.shown(u"fileDialogNameField"_s)->property("text").toString(), u"Laptop.pub"_s);
    ASSERT_TRUE(RealWindow::type(u"typed"_s));
    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    EXPECT_TRUE(holdsTheKey(u"typed.pub"_s)) << QDir(m_home.path()).entryList().join(u' ').toStdString();
}

TEST_F(RealWindowFileDialog, SavesInAFolderEnteredFirstWithOneClickOnSave)
{
    openSaveDialog();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *folder = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QQuickItem *row : m_main.items(u"fileDialogRow"_s)) {
            if (row->isVisible() && row->property("name").toString() == u"keys"_s)
                folder = row;
        }
        return folder != nullptr;
    }));
    ASSERT_TRUE(xclick(folder));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<QQuickItem *> crumbs = m_main.items(u"pathCrumb"_s);
        return !crumbs.isEmpty() && crumbs.last()->property("text").toString() == u"keys"_s;
    }));
    // The offered name is kept.
    ASSERT_TRUE(xclick(m_main.shown(u"fileDialogAcceptButton"_s)));
    EXPECT_TRUE(holdsTheKey(u"keys/Laptop.pub"_s)) << QDir(m_home.filePath(u"keys"_s)).entryList().join(u' ').toStdString();
}
