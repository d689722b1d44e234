#pragma once

#include "RealMainWindow.h"

#include "support/AccountFolder.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <optional>

class QQuickItem;
class TmuxSessionsModel;

// The app in a real X11 window with something behind every popup it has:
// hosts (two trusted, one whose key is not yet), tmux sessions on the
// server, a key, snippets, two tunnel profiles, and files to browse. The
// censuses of the alerts and of the menus and pickers open each popup of
// the app from here, through the places a person opens them from.
class PopupCensus : public RealMainWindow
{
protected:
    // Host numbers.
    static constexpr uint web = 1;
    static constexpr uint build = 2;
    static constexpr uint fresh = 3;

    QSize windowSize() const override { return {1280, 800}; }
    void SetUp() override;
    void TearDown() override;

    QObject *hostList() const;
    void callHostList(const char *method, uint hostNumber);
    QString idText(uint hostNumber) const;
    TmuxSessionsModel *sessionsOf(uint hostNumber);
    // Opens a session on the host and waits until it is connected; its
    // screen model, or null (with a test failure).
    QObject *connectedSession(uint hostNumber);
    // The file browser on the web host, showing the served folder; its
    // screen, or null (with a test failure).
    QQuickItem *browserAtServedFolder();
    QObject *filesModel(QQuickItem *browser) const;
    // The row of the browser's listing named so.
    static int fileRow(QObject *files, const QString &name);
    // The SSH key list of the Settings sheet, shown; its model.
    QObject *keyList();

    QQuickItem *focused() const;
    int openPopups() const;
    // Closes every popup, as Escape would, whatever its close policy.
    void closePopups();
    // A point of a visible item of that name in `layer` (the window's
    // content, or a popup), once one shows, that lies in the window and
    // outside `besides` (a popup over the layer): the item's centre, or
    // else a point nearer its ends. None (with a test failure) when none
    // does.
    std::optional<QPointF> pointBeside(const QString &name, QQuickItem *layer, QQuickItem *besides);
    // A real click at the visible item of that name; false when none shows.
    bool press(const QString &name);

    AccountFolder m_served;
    // This device's side: a file the browser's uploads name-clash with, and
    // one a save is asked to replace.
    QTemporaryDir m_local;
    QList<quint16> m_profilePorts;
};
