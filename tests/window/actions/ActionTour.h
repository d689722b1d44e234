#pragma once

#include "PressedWindow.h"
#include "TourView.h"

#include "support/AccountFolder.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/SshdTestSuite.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/app/ShownMainWindow.h"

#include <QTemporaryDir>

#include <functional>

class QQuickItem;
class SSHTerminalView;

// Every entry of every menu of the app pressed through the X server in a
// real window, and what each opens completed with a real choice: a file
// picked and opened, a name typed and saved, an alert answered. Each step
// checks its effect (a file on the server, a row in a list, a sheet
// shown), and PressedWindow fails on whatever QML logged and on a popup
// whose content lies outside it or the window. One connected session on
// the suite's sshd serves the terminal's steps.
class ActionTour : public SshdTestSuite, public ::testing::WithParamInterface<TourView>
{
protected:
    static constexpr int connectTimeoutMs = 30000;

    void SetUp() override;
    void TearDown() override;

    // The steps, by where they start.
    void switchTheme();
    void addMenu();
    void hostMenu();
    void connectFromHostMenu();
    void tmuxSessionMenus();
    void tmuxPaletteActions();
    void tunnelsSheet();
    void clipboardMenu();
    void uploads();
    void paletteSettings();
    void keyMenus();
    void snippets();
    void paletteActions();
    void filesMenus();
    void fileRowMenus();
    void editorConflict();
    void splitMenu();

    // The actions that the clipboard menu and the palette share, chosen
    // in either.
    void checkSharedActions(bool fromPalette);

    // Helpers shared by the steps.
    bool showHosts();
    bool showSession(const QString &sessionID);
    QObject *screenModel() const;
    SSHTerminalView *terminal() const;
    QString screenText() const;
    bool openClipboardMenu();
    bool chooseInClipboardMenu(const QString &entry);
    // Opens the palette, types `search` and presses the row.
    bool chooseInPalette(const QString &rowId, const QString &search);
    bool attachmentAlertShows(const QString &title);
    // Presses a row of the settings that pushes a page, and waits until
    // the page shows its title and the control named `marker`.
    bool showsPushedPage(const QString &row, const QString &title, const QString &marker);
    bool answerAlert(const QString &button);
    // In a file dialog: a path typed into its name field and Return, or a
    // file of the listed folder clicked and then Open.
    bool enterPath(const QString &path);
    bool pickClicked(const QString &name);
    bool servedHolds(const QString &name, const QByteArray &contents);
    bool openFileBrowser();
    // The file browser shown and connected. Its connection is an SSH
    // connection of its own, so it is given the connect time-out, as a
    // session's connecting is.
    bool browserConnects();
    bool openFilesMenu();
    bool chooseInFilesMenu(const QString &entry);
    bool chooseInFileRowMenu(const QString &file, const QString &entry);
    // An entry that needs a camera, in the menu that `openMenu` opens:
    // without one it is disabled, and pressing it (when asked to) opens
    // nothing.
    void checkCameraEntry(const std::function<bool()> &openMenu, const QString &entry, const QString &where,
                          bool pressWhenDisabled);
    // The file browser shown, its model, and whether it lists the file.
    QQuickItem *browser() const;
    QObject *filesModel() const;
    bool listed(const QString &file) const;
    // No transfer under way. An uploaded file is on the server before its
    // upload ends, and the browser lists the folder again as it ends, its
    // buttons disabled meanwhile: a press waits for the end, or it may land
    // on a button about to be disabled.
    bool transfersAreDone() const;

    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    ScopedSecretStore m_secrets;
    ShownMainWindow m_main;
    PressedWindow m_press{m_main};
    // The server's side of uploads, downloads and the editor.
    AccountFolder m_served;
    // This device's home folder while the tour runs: where the file
    // dialogs open, and what they pick from.
    QTemporaryDir m_home;
    QByteArray m_previousHome;
    QString m_sessionID;
    QString m_tmuxSessionID;
};
