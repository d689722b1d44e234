#pragma once

#include "theme/OttavThemePalette.h"
#include "accessorykeys/TerminalAccessoryKey.h"
#include "terminal/TerminalEmulator.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <map>
#include <memory>
#include <optional>

class TerminalKeyRepeater;
class TerminalRepeatScheduler;

// The strip of keys above the keyboard while a terminal has focus: one key
// per configured accessory key, dividers between groups, and the voice and
// keyboard-dismiss buttons. Keys send their byte sequences through the
// terminal (which hands them on like typed bytes), scroll its scrollback,
// copy and paste, or arm a sticky Control latch; cursor, deletion and paging
// keys repeat while held. TerminalAccessoryBarView.qml draws it.
class TerminalAccessoryBar : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(TerminalEmulator *terminal READ terminal WRITE setTerminal NOTIFY terminalChanged)
    // Raw values of the keys shown, repeats and unknown names removed.
    Q_PROPERTY(QStringList keys READ keyNames WRITE setKeyNames NOTIFY keysChanged)
    // What the key row shows, in order: maps with "divider" (bool), and for
    // keys "rawValue", "label", "repeats" and "isControl".
    Q_PROPERTY(QVariantList entries READ entries NOTIFY keysChanged)
    Q_PROPERTY(bool ctrlArmed READ isCtrlArmed NOTIFY ctrlArmedChanged)
    // The voice button is shown: the screen takes voice requests now.
    Q_PROPERTY(bool isVoiceAvailable READ isVoiceAvailable NOTIFY voiceAvailableChanged)

    // Colours from the palette the bar was given (the terminal's, which may
    // be a host's own theme rather than the app's).
    Q_PROPERTY(bool isDark READ isDark NOTIFY themeChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY themeChanged)
    Q_PROPERTY(QColor hairlineColor READ hairlineColor NOTIFY themeChanged)
    Q_PROPERTY(QColor dividerColor READ dividerColor NOTIFY themeChanged)
    Q_PROPERTY(QColor keyColor READ keyColor NOTIFY themeChanged)
    Q_PROPERTY(QColor keyTextColor READ keyTextColor NOTIFY themeChanged)
    Q_PROPERTY(QColor keyBorderColor READ keyBorderColor NOTIFY themeChanged)
    Q_PROPERTY(double keyShadowOpacity READ keyShadowOpacity NOTIFY themeChanged)
    // The Control key's look while armed.
    Q_PROPERTY(QColor armedKeyColor READ armedKeyColor NOTIFY themeChanged)
    Q_PROPERTY(QColor armedKeyTextColor READ armedKeyTextColor NOTIFY themeChanged)
    Q_PROPERTY(QColor armedKeyBorderColor READ armedKeyBorderColor NOTIFY themeChanged)

public:
    static constexpr int barHeight = 48;

    explicit TerminalAccessoryBar(QObject *parent = nullptr);
    TerminalAccessoryBar(TerminalEmulator *terminal, const OttavThemePalette &palette,
                         const QList<TerminalAccessoryKey> &keys, TerminalRepeatScheduler &scheduler,
                         QObject *parent = nullptr);
    // An armed latch never outlives its bar.
    ~TerminalAccessoryBar() override;

    // The bytes a key sends, exactly as listed for the bar whatever the
    // terminal's modes; none for the keys that act locally.
    static std::optional<QByteArray> bytes(TerminalAccessoryKey key);
    // Cursor, deletion and paging keys, local and remote, repeat while held.
    static bool repeats(TerminalAccessoryKey key);

    TerminalEmulator *terminal() const { return m_terminal; }
    void setTerminal(TerminalEmulator *terminal);

    const QList<TerminalAccessoryKey> &accessoryKeys() const { return m_keys; }
    void setAccessoryKeys(const QList<TerminalAccessoryKey> &keys);
    QStringList keyNames() const;
    void setKeyNames(const QStringList &names);
    QVariantList entries() const;

    bool isCtrlArmed() const { return m_ctrlArmed; }

    const OttavThemePalette &theme() const { return m_theme; }
    void applyTheme(const OttavThemePalette &palette);
    bool isDark() const { return m_theme.isDark; }
    QColor backgroundColor() const { return m_theme.surface.color(); }
    QColor hairlineColor() const;
    QColor dividerColor() const;
    QColor keyColor() const;
    QColor keyTextColor() const { return m_theme.text.color(); }
    QColor keyBorderColor() const;
    double keyShadowOpacity() const { return m_theme.isDark ? 0.22 : 0.12; }
    QColor armedKeyColor() const { return m_theme.accent.color(); }
    QColor armedKeyTextColor() const { return m_theme.isDark ? QColor(Qt::black) : QColor(Qt::white); }
    QColor armedKeyBorderColor() const;

    // A tap (released on the key) of a key that does not repeat.
    Q_INVOKABLE void tap(const QString &rawValue);
    // Touches of a repeating key: down, finger back onto the key, finger off
    // the key, up or cancelled.
    Q_INVOKABLE void press(const QString &rawValue);
    Q_INVOKABLE void enter(const QString &rawValue);
    Q_INVOKABLE void leave(const QString &rawValue);
    Q_INVOKABLE void release(const QString &rawValue);
    Q_INVOKABLE void requestVoice();
    bool isVoiceAvailable() const { return m_isVoiceAvailable; }
    void setVoiceAvailable(bool available);
    Q_INVOKABLE void dismissKeyboard();

Q_SIGNALS:
    void terminalChanged();
    void keysChanged();
    void ctrlArmedChanged(bool armed);
    void themeChanged();
    void voiceRequested();
    void voiceAvailableChanged();
    // The view should give up keyboard focus, which hides the keyboard and
    // the bar.
    void keyboardDismissRequested();

private:
    void perform(TerminalAccessoryKey key);
    void sendBytes(const QByteArray &bytes);
    void toggleControl();
    void setCtrlArmed(bool armed);
    void scrollLocalPage(int direction);
    void copySelection();
    void pasteClipboard();
    // Passes a touch phase to the repeater of a repeating key in the bar.
    void touch(const QString &rawValue, void (TerminalKeyRepeater::*phase)());

    QPointer<TerminalEmulator> m_terminal;
    TerminalRepeatScheduler &m_scheduler;
    OttavThemePalette m_theme = OttavThemePalette::systemDark();
    QList<TerminalAccessoryKey> m_keys;
    std::map<TerminalAccessoryKey::Case, std::unique_ptr<TerminalKeyRepeater>> m_repeaters;
    bool m_ctrlArmed = false;
    bool m_isVoiceAvailable = false;
};
