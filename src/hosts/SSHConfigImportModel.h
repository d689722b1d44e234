#pragma once

#include "hosts/SSHConfigCredentialPolicy.h"
#include "hosts/SSHConfigDuplicatePolicy.h"
#include "hosts/SSHConfigImportDocument.h"
#include "hosts/SSHConfigImportSummary.h"
#include "records/Host.h"
#include "stores/HostListChange.h"

#include <QAbstractListModel>
#include <QBitArray>
#include <QHash>
#include <QPointer>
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
// lines); under the first entry of a Host line one row per note and
// not-applied line of that line, under its other entries one row pointing
// there; under each entry one row counting the not-applied lines it
// inherits (global section, "Host *" blocks); then the "Parse Notes" header
// and its rows, where those inherited lines stand once, under their blocks.
// So the rows grow with the file, never with entries times lines, and every
// entry can be seen and switched off. Values are shown cut to a bound; the
// entries keep them whole. Nothing is saved before importSelectedEntries.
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

    /// An Import is being worked out (seconds for tens of thousands of
    /// hosts); its summary follows.
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY importingChanged)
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
        // A parse note that belongs to the block noted above it.
        IsNestedRole,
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
    int parsedHostCount() const { return int(result().entryCount()); }
    bool hasEntries() const { return result().entryCount() > 0; }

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
    bool canSelectAll() const { return m_selectedIDCount < result().entryCount(); }
    bool canDeselectAll() const { return m_selectedIDCount > 0; }
    bool canImport() const { return m_selectedCount > 0 && !m_needsDefaultUsername; }
    QString importButtonTitle() const;
    QString credentialFooter() const;
    QString duplicateFooter() const { return m_duplicatePolicy.footer(); }

    bool isImporting() const { return m_isImporting; }
    bool hasSummary() const { return m_summary.has_value(); }
    std::optional<SSHConfigImportSummary> summary() const { return m_summary; }
    QString summaryTitle() const;
    QString summaryMessage() const;
    QString summaryButtonTitle() const;

    // By entry, as the parse result numbers them (file order). Entries that
    // share an id (one Host line naming an alias twice) are selected
    // together.
    bool isSelected(qsizetype entry) const;
    // The first saved host, in list order, whose name has the entry alias's
    // name key.
    std::optional<Host> duplicateHost(qsizetype entry) const;
    // The entry's User as parsed, else the default user name trimmed.
    QString effectiveUsername(qsizetype entry) const;
    AuthMethod authMethod(qsizetype entry) const;
    // The host an entry becomes when no saved host stands in its way.
    Host newHost(qsizetype entry) const;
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
    // change, and sets the summary; the list the change makes is worked out
    // on another thread meanwhile (isImporting).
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
    void importingChanged();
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

    const SSHConfigParseResult &result() const { return m_document.parseResult; }
    qint64 totalRows() const;
    RowRef rowAt(qint64 row) const;
    QVariant entryData(qsizetype entry, int role) const;
    QVariantList entryDetails(qsizetype entry) const;
    QVariant noteData(const RowRef &ref, int role) const;
    QVariantMap entryNote(qsizetype entry, qsizetype item) const;
    // The rows under an entry's own row.
    qsizetype entryNoteCount(qsizetype entry) const;
    // The notes and not-applied lines of the entry's Host line.
    qsizetype lineNoteCount(qsizetype entry) const;
    QVariantMap parseNote(qsizetype item) const;
    // Whether the parse note is a line under a skipped block rather than
    // the block itself or a global line.
    bool isBlockLine(qsizetype parseNote) const;
    qsizetype parseNoteCount() const;
    // Finds, per entry, the first entry of its Host line with the same
    // alias: the one whose selection both share.
    void groupByID();
    void findDuplicates();
    void indexSavedHosts();
    void refreshPreview();
    void setAllSelected(bool selected);
    // The alias (or "Imported Host" for a blank one), numbered from " (2)"
    // until its name key is not taken.
    static QString copyName(const QString &alias, const QHash<QString, qsizetype> &takenKeys);
    void setImporting(bool importing);
    // Worked out off the main thread: the replaced hosts' credentials
    // cleared, and the change planned without the hosts whose credentials
    // the keyring kept.
    struct ImportPlan
    {
        HostListChange change;
        QList<QUuid> keptIDs;
    };
    // Back on the main thread: forgets the replaced hosts' tmux sessions,
    // commits the planned change and sets the summary.
    void finishImport(ImportPlan plan, SSHConfigImportSummary summary, const QList<QUuid> &replacedIDs);

    QPointer<HostStore> m_store;
    SSHConfigImportDocument m_document;
    // Per entry, set once per document: where its rows start (one more for
    // the parse notes), and the entry holding its selection.
    QList<qint32> m_entryRowStarts{0};
    QList<qint32> m_idLeader;
    // Where each skipped block's parse notes start, from the first parse
    // note; one more for the global lines.
    QList<qint32> m_skippedRowStarts{0};
    // Per entry: selected (read at the id's leader), and a duplicate name.
    QBitArray m_selected;
    QBitArray m_isDuplicate;
    // Name key to the index of the first saved host with it.
    QHash<QString, qsizetype> m_savedNameKeys;
    QList<Host> m_savedHosts;

    QString m_defaultUsername;
    SSHConfigCredentialPolicy m_credentialPolicy = SSHConfigCredentialPolicy::inferFromConfig;
    SSHConfigDuplicatePolicy m_duplicatePolicy = SSHConfigDuplicatePolicy::skip;
    int m_selectedCount = 0;
    // Selected ids: one for all the entries that share one.
    qsizetype m_selectedIDCount = 0;
    bool m_hasDuplicates = false;
    bool m_needsDefaultUsername = false;
    std::optional<SSHConfigImportSummary> m_summary;
    bool m_isImporting = false;
};
