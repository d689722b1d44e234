#pragma once

#include "hosts/SSHConfigCredentialPolicy.h"
#include "hosts/SSHConfigDuplicatePolicy.h"
#include "hosts/SSHConfigImportDocument.h"
#include "hosts/SSHConfigImportSummary.h"
#include "model/Host.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class HostStore;

// The "Import SSH Config" sheet: which entries of one parsed config are
// selected, the default user name, the credential and duplicate policies,
// every value the sheet derives from them, and the import itself.
//
// As a list it is the sheet's preview, flattened so that only the rows on
// screen are ever built: per entry one row (switch, connection line, detail
// lines) followed by one row per note and not-applied line, then the "Parse
// Notes" header and its rows. Nothing is saved before importSelectedEntries.
class SSHConfigImportModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    /// Read for duplicate names; written by the import.
    Q_PROPERTY(HostStore *store READ store WRITE setStore NOTIFY storeChanged)
    /// The previewed document as SSHConfigImportLoader.document hands it
    /// over. Setting it starts a fresh preview: every entry selected, the
    /// login name as default user name, the policies at their defaults.
    Q_PROPERTY(QVariant document READ documentValue WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY documentChanged)
    Q_PROPERTY(int parsedHostCount READ parsedHostCount NOTIFY documentChanged)
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY documentChanged)

    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY previewChanged)
    /// As typed; used trimmed for entries without User.
    Q_PROPERTY(QString defaultUsername READ defaultUsername WRITE setDefaultUsername NOTIFY previewChanged)
    /// A raw value of SSHConfigCredentialPolicy; other values are ignored.
    Q_PROPERTY(QString credentialPolicy READ credentialPolicy WRITE setCredentialPolicy NOTIFY previewChanged)
    /// The picker rows {value, title}, in case order.
    Q_PROPERTY(QVariantList credentialPolicyOptions READ credentialPolicyOptions CONSTANT)
    /// A raw value of SSHConfigDuplicatePolicy; other values are ignored.
    Q_PROPERTY(QString duplicatePolicy READ duplicatePolicy WRITE setDuplicatePolicy NOTIFY previewChanged)
    Q_PROPERTY(QVariantList duplicatePolicyOptions READ duplicatePolicyOptions CONSTANT)
    /// Some entry, selected or not, matches a saved host's name.
    Q_PROPERTY(bool hasDuplicates READ hasDuplicates NOTIFY previewChanged)
    /// A selected entry lacks User and the default user name is blank.
    Q_PROPERTY(bool needsDefaultUsername READ needsDefaultUsername NOTIFY previewChanged)
    Q_PROPERTY(bool canSelectAll READ canSelectAll NOTIFY previewChanged)
    Q_PROPERTY(bool canDeselectAll READ canDeselectAll NOTIFY previewChanged)
    Q_PROPERTY(bool canImport READ canImport NOTIFY previewChanged)
    Q_PROPERTY(QString importButtonTitle READ importButtonTitle NOTIFY previewChanged)
    Q_PROPERTY(QString credentialFooter READ credentialFooter NOTIFY previewChanged)
    Q_PROPERTY(QString duplicateFooter READ duplicateFooter NOTIFY previewChanged)

    /// The last Import's outcome; its alert shows while hasSummary.
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY summaryChanged)
    Q_PROPERTY(QString summaryTitle READ summaryTitle NOTIFY summaryChanged)
    Q_PROPERTY(QString summaryMessage READ summaryMessage NOTIFY summaryChanged)
    Q_PROPERTY(QString summaryButtonTitle READ summaryButtonTitle NOTIFY summaryChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        TitleRole,
        DetailRole,
        SymbolRole,
        TintRole,
        IsSelectedRole,
        IsDuplicateRole,
        ConnectionLineRole,
        DetailsRole,
    };
    Q_ENUM(Role)

    // What a row shows.
    enum class RowKind { Entry, Note, SectionHeader };
    Q_ENUM(RowKind)

    explicit SSHConfigImportModel(QObject *parent = nullptr);

    HostStore *store() const { return m_store; }
    void setStore(HostStore *store);
    QVariant documentValue() const;
    void setDocument(const QVariant &document);
    void setDocument(const SSHConfigImportDocument &document);
    QString sourceName() const { return m_document.sourceName; }
    int parsedHostCount() const { return int(entries().size()); }
    bool hasEntries() const { return !entries().isEmpty(); }

    int selectedCount() const { return m_selectedCount; }
    QString defaultUsername() const { return m_defaultUsername; }
    void setDefaultUsername(const QString &name);
    QString credentialPolicy() const { return m_credentialPolicy.rawValue(); }
    void setCredentialPolicy(const QString &rawValue);
    static QVariantList credentialPolicyOptions();
    QString duplicatePolicy() const { return m_duplicatePolicy.rawValue(); }
    void setDuplicatePolicy(const QString &rawValue);
    static QVariantList duplicatePolicyOptions();
    bool hasDuplicates() const { return m_hasDuplicates; }
    bool needsDefaultUsername() const { return m_needsDefaultUsername; }
    bool canSelectAll() const { return m_selectedIDs.size() < m_entryIDs.size(); }
    bool canDeselectAll() const { return !m_selectedIDs.isEmpty(); }
    bool canImport() const { return m_selectedCount > 0 && !m_needsDefaultUsername; }
    QString importButtonTitle() const;
    QString credentialFooter() const;
    QString duplicateFooter() const { return m_duplicatePolicy.footer(); }

    bool hasSummary() const { return m_summary.has_value(); }
    std::optional<SSHConfigImportSummary> summary() const { return m_summary; }
    QString summaryTitle() const;
    QString summaryMessage() const;
    QString summaryButtonTitle() const;

    // The selected entries in file order; entries sharing an id go together.
    QList<SSHConfigEntry> selectedEntries() const;
    bool isSelected(qsizetype entryIndex) const;
    // The first saved host, in list order, whose name has the entry alias's
    // name key.
    std::optional<Host> duplicateHost(const SSHConfigEntry &entry) const;
    // The entry's User as parsed, else the default user name trimmed.
    QString effectiveUsername(const SSHConfigEntry &entry) const;
    AuthMethod authMethod(const SSHConfigEntry &entry) const;
    // The host an entry becomes when no saved host stands in its way.
    Host newHost(const SSHConfigEntry &entry) const;
    // The trimmed, case- and diacritic-folded name that finds duplicates.
    static QString nameKey(const QString &name);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Switches the entry of an Entry row, with every entry of the same id.
    Q_INVOKABLE void setEntrySelected(int row, bool selected);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void deselectAll();
    // Writes the selected entries as hosts by the policies, as one store
    // change, and sets the summary.
    Q_INVOKABLE void importSelectedEntries();
    // The summary alert's button: clears the summary; reports `finished`
    // when a host was written.
    Q_INVOKABLE void finishSummary();
    // The summary alert closed some other way: the sheet stays.
    Q_INVOKABLE void dismissSummary();

Q_SIGNALS:
    void storeChanged();
    void documentChanged();
    void previewChanged();
    void summaryChanged();
    // The sheet is done and should close.
    void finished();

private:
    struct RowRef
    {
        RowKind kind;
        // The entry of Entry and of entry Note rows; -1 for parse notes.
        qsizetype entry = -1;
        // The note within its entry or within the parse notes.
        qsizetype item = -1;
    };

    const QList<SSHConfigEntry> &entries() const { return m_document.parseResult.entries; }
    qint64 totalRows() const;
    RowRef rowAt(qint64 row) const;
    QVariant entryData(qsizetype entryIndex, int role) const;
    QVariantList entryDetails(const SSHConfigEntry &entry, bool isDuplicate) const;
    QVariant noteData(const RowRef &ref, int role) const;
    QVariantMap entryNote(const SSHConfigEntry &entry, qsizetype item) const;
    QVariantMap parseNote(qsizetype item) const;
    qsizetype parseNoteCount() const;
    bool isDuplicate(qsizetype entryIndex) const;
    void indexSavedHosts();
    void refreshPreview();
    void setSelectedIDs(QSet<QString> ids);
    // The alias (or "Imported Host" for a blank one), numbered from " (2)"
    // until its name key is not taken.
    static QString copyName(const SSHConfigEntry &entry, const QHash<QString, qsizetype> &takenKeys);

    QPointer<HostStore> m_store;
    SSHConfigImportDocument m_document;
    // Per entry, computed once per document.
    QStringList m_entryIDs;
    QStringList m_aliasKeys;
    // Where each entry's rows start; one more for the parse notes.
    QList<qint64> m_entryRowStarts{0};
    // Name key to the index of the first saved host with it.
    QHash<QString, qsizetype> m_savedNameKeys;
    QList<Host> m_savedHosts;

    QSet<QString> m_selectedIDs;
    QString m_defaultUsername;
    SSHConfigCredentialPolicy m_credentialPolicy = SSHConfigCredentialPolicy::inferFromConfig;
    SSHConfigDuplicatePolicy m_duplicatePolicy = SSHConfigDuplicatePolicy::skip;
    int m_selectedCount = 0;
    bool m_hasDuplicates = false;
    bool m_needsDefaultUsername = false;
    std::optional<SSHConfigImportSummary> m_summary;
};
