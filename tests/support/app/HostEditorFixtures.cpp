/*
 * Helpers that build a host editor wired to a test environment's host and key stores, fill its
 * connection fields and wait out its background work. loadedEditor must run first, since it waits
 * for credential loading and the host key check to end; savedAndWritten then counts the saved
 * signal across one save.
 */
#include "support/app/HostEditorFixtures.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

std::unique_ptr<HostEditorModel> loadedEditor(HostScreensEnvironment &env, const std::optional<Host> &existing)
{
    auto editor = std::make_unique<HostEditorModel>();
    editor->setStore(&env.hosts());
    editor->setKeyStore(&env.keys());
    if (existing)
        editor->setExistingHost(QVariant::fromValue(*existing));
    editor->load();
    // Polled until loading stops and trust leaves Checking; a failed wait is recorded as a
    // failure, but the editor is still returned.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !editor->credentials()->isLoading() && editor->hostKeyTrust() != HostEditorModel::HostKeyTrust::Checking;
    }));
    EXPECT_TRUE(keyCheckEnded(*editor));
    return editor;
}

void fillConnection(HostEditorModel &editor, const QString &name, const QString &hostname, const QString &username,
                    const QString &port)
{
    editor.setName(name);
    editor.setHostname(hostname);
    editor.setUsername(username);
    editor.setPort(port);
}

bool keyCheckEnded(HostEditorModel &editor)
{
    return QTest::qWaitFor([&] { return !editor.credentials()->isCheckingPerHostKey(); });
}

bool savedAndWritten(HostEditorModel &editor)
{
    // The spy exists before save() so that an emission during save() itself is counted; exactly
    // one emission is required.
    QSignalSpy saved(&editor, &HostEditorModel::saved);
    if (!editor.save())
        return false;
    return QTest::qWaitFor([&] { return !editor.isSaving(); }) && saved.size() == 1;
}
