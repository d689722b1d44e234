/*
 * Turns the configured accessory keys into terminal actions: fixed byte sequences sent through the
 * terminal, local scrolling, clipboard copy and paste, and a sticky Control latch mirrored into
 * the terminal's control modifier. setAccessoryKeys rebuilds the key list and one repeater per
 * repeating key; press, enter, leave and release hand touch phases to those repeaters, which call
 * perform on each fire, while tap calls perform directly for keys that do not repeat. The latch
 * lives both in m_ctrlArmed and in the terminal, and every path that changes one keeps the other
 * in step. Colours come from the stored palette with fixed alpha values per use.
 */
#include "terminal/TerminalAccessoryBar.h"

#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalKeyRepeater.h"
#include "common/TerminalRepeatScheduler.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Keeps the palette colour's hue and replaces only its alpha, so each derived colour follows the
// palette while its opacity is fixed by the caller.
QColor withAlpha(OttavThemeColor color, double alpha)
{
    QColor result = color.color();
    result.setAlphaF(float(alpha));
    return result;
}

} // namespace

// The parent-only form starts with no terminal, no keys, the default dark palette and the event
// loop's scheduler.
TerminalAccessoryBar::TerminalAccessoryBar(QObject *parent)
    : QObject(parent)
    , m_scheduler(TerminalRepeatScheduler::eventLoop())
{
}

TerminalAccessoryBar::TerminalAccessoryBar(TerminalEmulator *terminal, const OttavThemePalette &palette,
                                           const QList<TerminalAccessoryKey> &keys,
                                           TerminalRepeatScheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_theme(palette)
{
    // On a fresh bar both setters compare against the empty start state, so a null terminal or an
    // empty key list changes nothing and emits no signal.
    setTerminal(terminal);
    setAccessoryKeys(keys);
}

TerminalAccessoryBar::~TerminalAccessoryBar()
{
    // Resets the terminal's modifier whether or not the latch is armed; m_terminal is a QPointer,
    // so it is null here when the terminal was destroyed first.
    if (m_terminal)
        m_terminal->setControlModifier(false);
}

std::optional<QByteArray> TerminalAccessoryBar::bytes(TerminalAccessoryKey key)
{
    // Fixed prefixes with a short final text, never the terminal's
    // application cursor or keypad forms.
    const auto csi = [](const char *final) { return QByteArray("\x1b[") + final; };
    const auto ss3 = [](const char *final) { return QByteArray("\x1bO") + final; };
    const auto tmux = [](const char *chord) { return QByteArray("\x02") + chord; };
    // Keys that act locally fall through to nullopt, which perform() uses to tell local actions
    // apart from sequences to send.
    switch (key.value()) {
    case TerminalAccessoryKey::escape:
        return QByteArray("\x1b");
    case TerminalAccessoryKey::tab:
        return QByteArray("\t");
    case TerminalAccessoryKey::arrowLeft:
        return csi("D");
    case TerminalAccessoryKey::arrowUp:
        return csi("A");
    case TerminalAccessoryKey::arrowDown:
        return csi("B");
    case TerminalAccessoryKey::arrowRight:
        return csi("C");
    case TerminalAccessoryKey::backspace:
        return QByteArray("\x7f");
    case TerminalAccessoryKey::returnKey:
        return QByteArray("\r");
    case TerminalAccessoryKey::home:
        return csi("H");
    case TerminalAccessoryKey::end:
        return csi("F");
    case TerminalAccessoryKey::pageUp:
        return csi("5~");
    case TerminalAccessoryKey::pageDown:
        return csi("6~");
    case TerminalAccessoryKey::controlC:
        return QByteArray("\x03");
    case TerminalAccessoryKey::controlD:
        return QByteArray("\x04");
    case TerminalAccessoryKey::controlZ:
        return QByteArray("\x1a");
    case TerminalAccessoryKey::controlL:
        return QByteArray("\x0c");
    case TerminalAccessoryKey::function1:
        return ss3("P");
    case TerminalAccessoryKey::function2:
        return ss3("Q");
    case TerminalAccessoryKey::function3:
        return ss3("R");
    case TerminalAccessoryKey::function4:
        return ss3("S");
    case TerminalAccessoryKey::function5:
        return csi("15~");
    case TerminalAccessoryKey::function6:
        return csi("17~");
    case TerminalAccessoryKey::function7:
        return csi("18~");
    case TerminalAccessoryKey::function8:
        return csi("19~");
    case TerminalAccessoryKey::function9:
        return csi("20~");
    case TerminalAccessoryKey::function10:
        return csi("21~");
    case TerminalAccessoryKey::function11:
        return csi("23~");
    case TerminalAccessoryKey::function12:
        return csi("24~");
    case TerminalAccessoryKey::tmuxPrefix:
        // The empty chord makes this key send the prefix byte alone.
        return tmux("");
    case TerminalAccessoryKey::tmuxNewWindow:
        return tmux("c");
    case TerminalAccessoryKey::tmuxSplitVertical:
        return tmux("%");
    case TerminalAccessoryKey::tmuxSplitHorizontal:
        return tmux("\"");
    case TerminalAccessoryKey::tmuxPreviousWindow:
        return tmux("p");
    case TerminalAccessoryKey::tmuxNextWindow:
        return tmux("n");
    case TerminalAccessoryKey::tmuxDetach:
        return tmux("d");
    case TerminalAccessoryKey::tmuxCopyMode:
        return tmux("[");
    case TerminalAccessoryKey::control:
    case TerminalAccessoryKey::scrollPageUp:
    case TerminalAccessoryKey::scrollPageDown:
    case TerminalAccessoryKey::scrollLive:
    case TerminalAccessoryKey::copy:
    case TerminalAccessoryKey::paste:
        break;
    }
    return std::nullopt;
}

// Both remote keys (arrows, backspace, paging) and the local scroll-page keys repeat; scrollLive,
// Control, copy, paste and every other key act once per tap.
bool TerminalAccessoryBar::repeats(TerminalAccessoryKey key)
{
    switch (key.value()) {
    case TerminalAccessoryKey::arrowLeft:
    case TerminalAccessoryKey::arrowUp:
    case TerminalAccessoryKey::arrowDown:
    case TerminalAccessoryKey::arrowRight:
    case TerminalAccessoryKey::backspace:
    case TerminalAccessoryKey::pageUp:
    case TerminalAccessoryKey::pageDown:
    case TerminalAccessoryKey::scrollPageUp:
    case TerminalAccessoryKey::scrollPageDown:
        return true;
    default:
        return false;
    }
}

void TerminalAccessoryBar::setTerminal(TerminalEmulator *terminal)
{
    if (m_terminal == terminal)
        return;
    // Removes every connection from the old terminal to this bar, the controlModifierChanged
    // lambda included, so a replaced terminal can no longer clear this latch.
    if (m_terminal)
        disconnect(m_terminal, nullptr, this, nullptr);
    m_terminal = terminal;
    // The terminal uses up its Control flag on the next typed character; the
    // latch follows, so the key never shows an armed state that no longer
    // applies.
    if (m_terminal) {
        connect(m_terminal, &TerminalEmulator::controlModifierChanged, this, [this](bool armed) {
            // Only disarming is mirrored back; arming comes from toggleControl, which already sets
            // both the bar and the terminal.
            if (!armed)
                setCtrlArmed(false);
        });
    }
    Q_EMIT terminalChanged();
}

void TerminalAccessoryBar::setAccessoryKeys(const QList<TerminalAccessoryKey> &keys)
{
    // Duplicates are removed before the comparison, so a list that differs from the current one
    // only by repeats is a no-op and keeps the existing repeaters, including one in the middle of
    // a hold.
    const QList<TerminalAccessoryKey> unique = TerminalAccessoryKey::deduplicated(keys);
    if (unique == m_keys)
        return;
    m_keys = unique;
    // Clearing destroys every repeater, one being held included; the new ones start idle, so a
    // hold in progress stops firing.
    m_repeaters.clear();
    for (const TerminalAccessoryKey key : m_keys) {
        if (!repeats(key))
            continue;
        m_repeaters[key.value()] = std::make_unique<TerminalKeyRepeater>(
            [self = QPointer(this), key] {
                if (self)
                    self->perform(key);
            },
            m_scheduler);
    }
    Q_EMIT keysChanged();
}

QStringList TerminalAccessoryBar::keyNames() const
{
    QStringList names;
    for (const TerminalAccessoryKey key : m_keys)
        names << key.rawValue();
    return names;
}

// Unknown names are skipped without notice; two equal names plus one unknown name end as a single
// key once setAccessoryKeys deduplicates them.
void TerminalAccessoryBar::setKeyNames(const QStringList &names)
{
    QList<TerminalAccessoryKey> keys;
    for (const QString &name : names) {
        if (const auto key = TerminalAccessoryKey::fromRawValue(name))
            keys << *key;
    }
    setAccessoryKeys(keys);
}

QVariantList TerminalAccessoryBar::entries() const
{
    QVariantList entries;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        const TerminalAccessoryKey key = m_keys[i];
        entries << QVariantMap{
            {u"divider"_s, false},
            {u"rawValue"_s, key.rawValue()},
            {u"label"_s, key.shortLabel()},
            {u"repeats"_s, repeats(key)},
            {u"isControl"_s, key == TerminalAccessoryKey::control},
        };
        // A divider sits between neighbours of different category and never after the last key:
        // keys A and B of one category followed by C of another give A, B, divider, C.
        if (i + 1 < m_keys.size() && !(key.category() == m_keys[i + 1].category()))
            entries << QVariantMap{{u"divider"_s, true}};
    }
    return entries;
}

void TerminalAccessoryBar::applyTheme(const OttavThemePalette &palette)
{
    if (palette == m_theme)
        return;
    m_theme = palette;
    Q_EMIT themeChanged();
}

QColor TerminalAccessoryBar::hairlineColor() const
{
    return withAlpha(m_theme.secondaryText, 0.25);
}

QColor TerminalAccessoryBar::dividerColor() const
{
    return withAlpha(m_theme.secondaryText, 0.35);
}

QColor TerminalAccessoryBar::keyColor() const
{
    // Keys are slightly more opaque on a dark palette, 0.95 against 0.9.
    return withAlpha(m_theme.elevatedSurface, m_theme.isDark ? 0.95 : 0.9);
}

QColor TerminalAccessoryBar::keyBorderColor() const
{
    return withAlpha(m_theme.secondaryText, 0.25);
}

QColor TerminalAccessoryBar::armedKeyBorderColor() const
{
    return withAlpha(m_theme.secondaryText, 0.45);
}

void TerminalAccessoryBar::tap(const QString &rawValue)
{
    const auto key = TerminalAccessoryKey::fromRawValue(rawValue);
    // Names not in the current key list are ignored, and so are repeating keys, whose presses go
    // through press and release to their repeater, so one touch does not perform the key twice.
    if (key && m_keys.contains(*key) && !repeats(*key))
        perform(*key);
}

void TerminalAccessoryBar::touch(const QString &rawValue, void (TerminalKeyRepeater::*phase)())
{
    const auto key = TerminalAccessoryKey::fromRawValue(rawValue);
    if (!key)
        return;
    // Keys with no repeater, because they do not repeat or are not in the bar, are ignored; phase
    // is a member-function pointer invoked on the repeater found.
    if (const auto found = m_repeaters.find(key->value()); found != m_repeaters.end())
        (found->second.get()->*phase)();
}

void TerminalAccessoryBar::press(const QString &rawValue)
{
    touch(rawValue, &TerminalKeyRepeater::touchDown);
}

void TerminalAccessoryBar::enter(const QString &rawValue)
{
    touch(rawValue, &TerminalKeyRepeater::touchDragEnter);
}

void TerminalAccessoryBar::leave(const QString &rawValue)
{
    touch(rawValue, &TerminalKeyRepeater::touchDragExit);
}

void TerminalAccessoryBar::release(const QString &rawValue)
{
    touch(rawValue, &TerminalKeyRepeater::touchUp);
}

void TerminalAccessoryBar::requestVoice()
{
    // A request while voice is unavailable is dropped, even if the QML still shows the button.
    if (m_isVoiceAvailable)
        Q_EMIT voiceRequested();
}

void TerminalAccessoryBar::setVoiceAvailable(bool available)
{
    if (available == m_isVoiceAvailable)
        return;
    m_isVoiceAvailable = available;
    Q_EMIT voiceAvailableChanged();
}

void TerminalAccessoryBar::dismissKeyboard()
{
    Q_EMIT keyboardDismissRequested();
}

void TerminalAccessoryBar::perform(TerminalAccessoryKey key)
{
    // Any key with a byte sequence is sent and stops here; only keys without bytes reach the
    // switch below.
    if (const std::optional<QByteArray> sequence = bytes(key)) {
        sendBytes(*sequence);
        return;
    }
    switch (key.value()) {
    case TerminalAccessoryKey::control:
        toggleControl();
        break;
    case TerminalAccessoryKey::scrollPageUp:
        scrollLocalPage(-1);
        break;
    case TerminalAccessoryKey::scrollPageDown:
        scrollLocalPage(+1);
        break;
    case TerminalAccessoryKey::scrollLive:
        // Position 1.0 is the live end of the scrollback.
        if (m_terminal)
            m_terminal->scrollToPosition(1.0);
        break;
    case TerminalAccessoryKey::copy:
        copySelection();
        break;
    case TerminalAccessoryKey::paste:
        pasteClipboard();
        break;
    default:
        break;
    }
}

void TerminalAccessoryBar::sendBytes(const QByteArray &bytes)
{
    // With no terminal the bytes are dropped, yet an armed latch is still released below.
    if (m_terminal)
        m_terminal->send(bytes);
    // The bar's own sequences are never changed by the latch, but any key
    // that sends releases it.
    if (m_ctrlArmed) {
        setCtrlArmed(false);
        if (m_terminal)
            m_terminal->setControlModifier(false);
    }
}

void TerminalAccessoryBar::toggleControl()
{
    // Arming sets the terminal's flag too; when the terminal later uses it up on a typed
    // character, its controlModifierChanged signal disarms the bar through the lambda in
    // setTerminal.
    const bool armed = !m_ctrlArmed;
    setCtrlArmed(armed);
    if (m_terminal)
        m_terminal->setControlModifier(armed);
}

void TerminalAccessoryBar::setCtrlArmed(bool armed)
{
    if (m_ctrlArmed == armed)
        return;
    m_ctrlArmed = armed;
    Q_EMIT ctrlArmedChanged(armed);
}

void TerminalAccessoryBar::scrollLocalPage(int direction)
{
    if (!m_terminal)
        return;
    // Pages by two rows fewer than the screen, but at least one: a 24-row grid scrolls 22 rows, a
    // 2-row grid scrolls 1; direction -1 scrolls up, +1 down.
    m_terminal->scrollBy(direction * std::max(m_terminal->rows() - 2, 1));
}

void TerminalAccessoryBar::copySelection()
{
    if (!m_terminal)
        return;
    const QString selection = m_terminal->selectedText();
    // An empty selection leaves the clipboard as it was.
    if (!selection.isEmpty())
        QGuiApplication::clipboard()->setText(selection);
}

void TerminalAccessoryBar::pasteClipboard()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // A clipboard without text is ignored; text goes through the terminal's paste rather than
    // send.
    if (m_terminal && data && data->hasText())
        m_terminal->paste(data->text());
}
