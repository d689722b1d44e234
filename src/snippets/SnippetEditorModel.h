#pragma once

#include "records/Host.h"
#include "stores/HostStore.h"
#include "snippets/SnippetStore.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// The snippet editor's form: a new snippet, or a saved one handed over as
// `existing`, with the host limit, the safety flag and the run-on-connect
// rules (only for host-specific snippets without placeholders or
// confirmation; every change that breaks a rule switches it off). Nothing is
// written until save(); a failed write keeps the form open with the reason.
// SnippetEditor.qml shows it. Main thread.
class SnippetEditorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SnippetStore *store READ store WRITE setStore NOTIFY formChanged)
    Q_PROPERTY(HostStore *hostStore READ hostStore WRITE setHostStore NOTIFY formChanged)
    // A `snippet` value, or null for a new snippet.
    Q_PROPERTY(QVariant existing READ existingValue WRITE setExisting NOTIFY formChanged)
    // The terminal's host, selected when the person first limits to hosts.
    Q_PROPERTY(QUuid defaultHostID READ defaultHostIDValue WRITE setDefaultHostID NOTIFY formChanged)
    Q_PROPERTY(QString title READ title NOTIFY formChanged)

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(QString symbol READ symbol WRITE chooseSymbol NOTIFY formChanged)
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY formChanged)
    Q_PROPERTY(QString tagsText READ tagsText WRITE setTagsText NOTIFY formChanged)
    Q_PROPERTY(bool limitsToHosts READ limitsToHosts WRITE setLimitsToHosts NOTIFY formChanged)
    Q_PROPERTY(bool requiresConfirmation READ requiresConfirmation WRITE setRequiresConfirmation NOTIFY formChanged)
    Q_PROPERTY(bool runOnConnect READ runOnConnect WRITE setRunOnConnect NOTIFY formChanged)
    Q_PROPERTY(QString commandText READ commandText WRITE setCommandText NOTIFY formChanged)
    // The stored commands held a control character (other than a tab or a
    // line break): commandText shows them written out, as saving keeps them.
    Q_PROPERTY(bool commandsHeldControls READ commandsHeldControls NOTIFY formChanged)

    Q_PROPERTY(QStringList symbolChoices READ symbolChoices CONSTANT)
    Q_PROPERTY(QStringList folderSuggestions READ folderSuggestions NOTIFY formChanged)
    Q_PROPERTY(QStringList tagSuggestions READ tagSuggestions NOTIFY formChanged)
    // The saved hosts in host-list order: {id, name, detail, selected}.
    Q_PROPERTY(QVariantList hostRows READ hostRows NOTIFY formChanged)
    Q_PROPERTY(bool showsHostList READ showsHostList NOTIFY formChanged)
    Q_PROPERTY(bool showsSelectHostWarning READ showsSelectHostWarning NOTIFY formChanged)
    Q_PROPERTY(bool showsNoHostsNote READ showsNoHostsNote NOTIFY formChanged)
    // The limit names only hosts that are no longer saved: the snippet runs
    // on no host until one is chosen.
    Q_PROPERTY(bool limitsToDeletedHostsOnly READ limitsToDeletedHostsOnly NOTIFY formChanged)
    Q_PROPERTY(QString availabilityFooter READ availabilityFooter NOTIFY formChanged)
    Q_PROPERTY(bool canRunOnConnect READ canRunOnConnect NOTIFY formChanged)
    Q_PROPERTY(QString runOnConnectHint READ runOnConnectHint NOTIFY formChanged)
    Q_PROPERTY(bool hasPlaceholders READ hasPlaceholders NOTIFY formChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)
    // The failed save's alert; empty while there is none.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY formChanged)

public:
    static const QStringList symbolChoiceList;

    explicit SnippetEditorModel(QObject *parent = nullptr);

    SnippetStore *store() const { return m_store; }
    void setStore(SnippetStore *store);
    HostStore *hostStore() const { return m_hostStore; }
    void setHostStore(HostStore *store);
    QVariant existingValue() const;
    void setExisting(const QVariant &value);
    void setExistingSnippet(const std::optional<Snippet> &snippet);
    QUuid defaultHostIDValue() const { return m_defaultHostID.value_or(QUuid()); }
    void setDefaultHostID(const QUuid &id);
    QString title() const;

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString symbol() const { return m_symbol; }
    QString folder() const { return m_folder; }
    void setFolder(const QString &folder);
    QString tagsText() const { return m_tagsText; }
    void setTagsText(const QString &text);
    bool limitsToHosts() const { return m_limitsToHosts; }
    void setLimitsToHosts(bool limits);
    bool requiresConfirmation() const { return m_requiresConfirmation; }
    void setRequiresConfirmation(bool required);
    bool runOnConnect() const { return m_runOnConnect; }
    void setRunOnConnect(bool run);
    QString commandText() const { return m_commandText; }
    bool commandsHeldControls() const { return m_commandsHeldControls; }
    void setCommandText(const QString &text);
    const QSet<QUuid> &selectedHostIDs() const { return m_selectedHostIDs; }

    QStringList symbolChoices() const { return symbolChoiceList; }
    QStringList folderSuggestions() const;
    QStringList tagSuggestions() const;
    QList<Host> sortedHosts() const;
    QVariantList hostRows() const;
    bool showsHostList() const { return m_limitsToHosts && !sortedHosts().isEmpty(); }
    bool showsSelectHostWarning() const { return showsHostList() && m_selectedHostIDs.isEmpty(); }
    bool showsNoHostsNote() const { return m_limitsToHosts && sortedHosts().isEmpty(); }
    bool limitsToDeletedHostsOnly() const;
    QString availabilityFooter() const;
    bool canRunOnConnect() const;
    QString runOnConnectHint() const;
    bool hasPlaceholders() const;
    bool canSave() const;
    // The selected hosts in host-list order, then the selected ids no saved
    // host carries, by their upper-case text; empty while not limited.
    QList<QUuid> hostIDsToSave() const;
    // The snippet Save would write now (a new one gets `newID`).
    Snippet snippetToSave(const QUuid &newID, const QDateTime &now) const;
    QString errorMessage() const { return m_errorMessage; }

    // Fills the form from `existing`; the person's edits start after it.
    Q_INVOKABLE void load();
    Q_INVOKABLE void chooseSymbol(const QString &symbol);
    Q_INVOKABLE void setHostSelected(const QString &idText, bool selected);
    Q_INVOKABLE void appendTag(const QString &tag);
    // Writes the snippet; `saved` on success, else the error alert shows.
    Q_INVOKABLE void save();
    Q_INVOKABLE void clearError();

Q_SIGNALS:
    void formChanged();
    void saved();

private:
    void dropUnavailableRunOnConnect();

    QPointer<SnippetStore> m_store;
    QPointer<HostStore> m_hostStore;
    std::optional<Snippet> m_existing;
    std::optional<QUuid> m_defaultHostID;
    // Fixed once for a new snippet, so that Save after a failed write
    // replaces the snippet the store already holds in memory.
    QUuid m_newID;

    QString m_name;
    QString m_symbol = Snippet::defaultSymbol;
    QString m_folder;
    QString m_tagsText;
    bool m_limitsToHosts = false;
    QSet<QUuid> m_selectedHostIDs;
    bool m_requiresConfirmation = false;
    bool m_runOnConnect = false;
    QString m_commandText;
    bool m_commandsHeldControls = false;
    QString m_errorMessage;
};
