#pragma once

#include "hosts/SSHConfigImportDocument.h"

#include <QObject>
#include <QThreadPool>
#include <QUrl>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <QCoroTask>

#include <optional>

// The host list's way into a config import: reads the picked file off the
// main thread and holds either the document, whose preview sheet shows
// while it is set, or the text of the "Couldn't Import SSH Config" alert.
// A newer pick wins over a read still running for an older one.
class SSHConfigImportLoader : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    /// The read document for the preview sheet (an opaque value to hand to
    /// SSHConfigImportModel.document); null while there is none.
    Q_PROPERTY(QVariant document READ documentValue NOTIFY documentChanged)
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY documentChanged)
    /// Why the last pick could not be read; the alert shows while not empty.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    /// Where the file dialog opens: ~/.ssh (home when there is none).
    Q_PROPERTY(QUrl startFolder READ startFolder CONSTANT)

public:
    explicit SSHConfigImportLoader(QObject *parent = nullptr);

    QVariant documentValue() const;
    bool hasDocument() const { return m_document.has_value(); }
    std::optional<SSHConfigImportDocument> document() const { return m_document; }
    QString errorMessage() const { return m_errorMessage; }
    static QUrl startFolder();

    // Reads the picked file; a URL that is no local file shows the alert.
    Q_INVOKABLE void load(const QUrl &file);
    // The sheet closed.
    Q_INVOKABLE void clearDocument();
    // The alert closed.
    Q_INVOKABLE void clearError();

Q_SIGNALS:
    void documentChanged();
    void errorMessageChanged();

private:
    QCoro::Task<> read(QString path);
    void setErrorMessage(const QString &message);

    std::optional<SSHConfigImportDocument> m_document;
    QString m_errorMessage;
    // Drops the answer of a read that a later pick replaced.
    quint64 m_generation = 0;
    // A pool of its own: the shared one may be busy with work that waits on
    // the person (a keyring prompt), and a pick must not queue behind it.
    // Destroyed first, it waits for a read in flight, which never blocks.
    QThreadPool m_pool;
};
