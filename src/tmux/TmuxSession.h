#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

// One tmux session as the server listed it. Its name, exactly as tmux
// printed it, is also its identity: commands on it send that name.
struct TmuxSession
{
    QString name;
    qint64 windows = 1;
    // At least one tmux client is attached.
    bool attached = false;
    std::optional<QDateTime> created;

    // From the texts of a listing's fields: the windows text (trimmed; empty
    // or unreadable gives 1), the attached text (an integer above 0) and the
    // creation time in seconds since 1970 (read as C's strtod reads it, the
    // whole trimmed text; anything else gives none). The name is kept as is.
    static TmuxSession fromTexts(const QString &name, const QString &windowsText, const QString &attachedText,
                                 const std::optional<QString> &createdText);

    friend bool operator==(const TmuxSession &, const TmuxSession &) = default;
};

Q_DECLARE_METATYPE(TmuxSession)
