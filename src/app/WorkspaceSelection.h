#pragma once

#include <QUuid>

#include <optional>

// What the workspace shows in front: the Hosts tab or one open session.
class WorkspaceSelection
{
public:
    static WorkspaceSelection hosts() { return WorkspaceSelection(std::nullopt); }
    static WorkspaceSelection session(const QUuid &id) { return WorkspaceSelection(id); }

    bool isHosts() const { return !m_sessionID; }
    // The selected session's id; absent while the Hosts tab is selected.
    std::optional<QUuid> sessionID() const { return m_sessionID; }
    bool isSession(const QUuid &id) const { return m_sessionID == id; }

    friend bool operator==(const WorkspaceSelection &, const WorkspaceSelection &) = default;

private:
    explicit WorkspaceSelection(std::optional<QUuid> sessionID) : m_sessionID(sessionID) {}

    std::optional<QUuid> m_sessionID;
};
