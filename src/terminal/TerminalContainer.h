#pragma once

#include "records/Host.h"
#include "theme/OttavThemePalette.h"
#include "accessorykeys/TerminalAccessoryKey.h"
#include "terminal/SSHTerminalView.h"
#include "terminal/TerminalHostView.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class TerminalController;

// Where a terminal screen places its terminal: the first render builds the
// terminal view inside its host view and starts it; every later render
// pushes the screen's current settings and callbacks into the running view;
// when the container goes away the terminal is stopped. The host view fills
// the container.
class TerminalContainer : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(TerminalHostView *hostView READ hostView NOTIFY hostViewChanged)

public:
    // What a screen hands in on every render. The host, the jump host and
    // the session override are used only by the first render.
    struct Configuration
    {
        Host host;
        std::optional<Host> jumpHost;
        std::optional<QString> sessionOverride;
        OttavThemePalette theme;
        double fontSize = 12;
        int scrollbackLines = 5000;
        QList<TerminalAccessoryKey> accessoryKeys;
        QPointer<TerminalController> controller;
        SSHTerminalView::Callbacks callbacks;
    };

    explicit TerminalContainer(QQuickItem *parent = nullptr);
    // Stops the terminal: a user-initiated stop of its connection.
    ~TerminalContainer() override;

    // Seams for the terminal view the first render makes; tests only.
    void setDependencies(SSHTerminalView::Dependencies dependencies) { m_dependencies = std::move(dependencies); }

    void render(const Configuration &configuration);

    TerminalHostView *hostView() const { return m_hostView; }
    SSHTerminalView *terminalView() const;

Q_SIGNALS:
    void hostViewChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void create(const Configuration &configuration);
    void update(const Configuration &configuration);

    SSHTerminalView::Dependencies m_dependencies;
    // A child item; destroyed with the container.
    QPointer<TerminalHostView> m_hostView;
};
