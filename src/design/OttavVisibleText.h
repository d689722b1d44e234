#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// For QML: outside names (hosts, files, sessions, tags) shown as data, with
// their control and bidirectional formatting characters written out.
class OttavVisibleText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit OttavVisibleText(QObject *parent = nullptr);

    // The text with control and bidirectional formatting characters written
    // out ("^U", "\u202E").
    Q_INVOKABLE QString visible(const QString &text) const;
    // visible() keeping tabs and line breaks: for text of several lines.
    Q_INVOKABLE QString visibleLines(const QString &text) const;
    // visible() for a name shown on its own: an empty one shows as "“”".
    Q_INVOKABLE QString name(const QString &text) const;
    // visible(), isolated from the direction of the text around it: for a
    // name set inside a sentence.
    Q_INVOKABLE QString isolated(const QString &text) const;
};
