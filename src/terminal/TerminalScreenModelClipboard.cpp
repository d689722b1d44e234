// The clipboard actions and the scrollback export of TerminalScreenModel.

#include "terminal/TerminalScreenModel.h"

#include "common/TextFolding.h"
#include "common/VisibleText.h"
#include "media/TimestampedFileName.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// Reserved characters of file systems, and what a file dialog or a file
// manager would draw as something else: control characters (NUL and line
// breaks among them) and bidirectional formatting, which can reverse what
// follows it in the name.
bool isExportNameBreaker(QChar character)
{
    // Characters that common file systems reject; exportFileNameComponent swaps each one it finds
    // for an underscore.
    static const QString reserved = u"/\\?%*|\"<>:"_s;
    return VisibleText::isHidden(character.unicode()) || reserved.contains(character);
}

} // namespace

// Copies only when a view exists and its emulator holds a non-empty selection. In every other case
// an alert explains how to select text, so the action never silently does nothing.
void TerminalScreenModel::copySelection()
{
    SSHTerminalView *view = terminalView();
    if (view && !view->emulator()->selectedText().isEmpty()) {
        view->copySelection();
        return;
    }
    showAttachmentAlert(u"Nothing Selected"_s,
                        u"Select terminal text first, then choose Copy Selection. Remote OSC 52 clipboard copies are also supported automatically."_s);
}

// The result of copyBufferToPasteboard picks the alert. True gives "Scrollback Copied"; false, or
// having no view, gives "Nothing to Copy".
void TerminalScreenModel::copyScrollback()
{
    SSHTerminalView *view = terminalView();
    if (view && view->copyBufferToPasteboard())
        showAttachmentAlert(u"Scrollback Copied"_s, u"The current terminal scrollback and screen were copied as plain text."_s);
    else
        showAttachmentAlert(u"Nothing to Copy"_s, u"The terminal buffer doesn't contain any plain text yet."_s);
}

void TerminalScreenModel::pasteText()
{
    SSHTerminalView *view = terminalView();
    // The system clipboard is checked before pasting, so an empty clipboard gives an alert instead
    // of a paste of nothing.
    if (view && !QGuiApplication::clipboard()->text().isEmpty()) {
        view->pasteClipboard();
        return;
    }
    showAttachmentAlert(u"Clipboard Empty"_s, u"There isn't any text on the clipboard to paste into the terminal."_s);
}

// Replaces each breaker character one for one, then trims. For example, "db:prod" becomes
// "db_prod". A name left empty after trimming falls back to "terminal", so the base name never
// becomes "Ottavel--scrollback".
QString TerminalScreenModel::exportFileNameComponent(const QString &text)
{
    QString component = text;
    for (QChar &character : component) {
        if (isExportNameBreaker(character))
            character = u'_';
    }
    component = TextFolding::trimmed(component);
    return component.isEmpty() ? u"terminal"_s : component;
}

void TerminalScreenModel::exportScrollback()
{
    SSHTerminalView *view = terminalView();
    const QString text = view ? view->bufferText() : QString();
    // A buffer of only whitespace counts as empty here, so no exporter opens for a file with no
    // visible text.
    if (TextFolding::trimmed(text).isEmpty()) {
        showAttachmentAlert(u"Nothing to Export"_s, u"The terminal buffer doesn't contain any plain text yet."_s);
        return;
    }
    // For example, host "web/1" gives the base "Ottavel-web_1-scrollback", which
    // timestampedFileName then combines with the "txt" extension.
    const QString base = u"Ottavel-"_s + exportFileNameComponent(m_session.host.name) + u"-scrollback"_s;
    // The text is captured now, so the saved file holds the buffer as it was when the exporter
    // opened, not as it is when a location is picked.
    m_exportDocument = TerminalScrollbackDocument{text, timestampedFileName(base, u"txt"_s)};
    m_showingScrollbackExporter = true;
    Q_EMIT changed();
}

QString TerminalScreenModel::scrollbackExportFileName() const
{
    // Before exportScrollback runs, or after an export ends, the dialog still gets a name: the
    // document type's fallback.
    return m_exportDocument ? m_exportDocument->filename : TerminalScrollbackDocument::fallbackFileName;
}

QUrl TerminalScreenModel::scrollbackExportFolder()
{
    // The dialog opens the home folder instead when there is no Documents.
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void TerminalScreenModel::saveScrollbackExport(const QUrl &location)
{
    // The document is taken out first, so a second save or cancel finds nothing and returns early.
    // The exporter flag is still cleared and changed emitted, even when there is no document.
    const std::optional<TerminalScrollbackDocument> document = std::exchange(m_exportDocument, std::nullopt);
    m_showingScrollbackExporter = false;
    Q_EMIT changed();
    if (!document)
        return;
    // Only local paths are written; any other URL turns into the failure message. write returns a
    // message on failure and nothing on success.
    const std::optional<QString> failure = location.isLocalFile()
        ? document->write(location.toLocalFile())
        : std::optional(u"The scrollback can only be saved to a local file."_s);
    // A failure shows an alert that stays until dismissed; a success only shows a timed notice.
    if (failure)
        showAttachmentAlert(u"Export Failed"_s, *failure);
    else
        showNotice(tr("Scrollback saved to %1.").arg(VisibleText::quoted(location.toLocalFile())));
}

void TerminalScreenModel::cancelScrollbackExport()
{
    // Drops the captured text and closes the exporter without writing anything.
    m_exportDocument.reset();
    m_showingScrollbackExporter = false;
    Q_EMIT changed();
}
