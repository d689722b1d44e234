#pragma once

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

class DesktopMotionSetting;
class QJSEngine;
class QQmlEngine;

// The accessibility reduce-motion setting as the design components read it
// (`OttavMotionPreference.reduceMotion`): the desktop's setting that the app
// installed as the shared DesktopMotionSetting, followed live; motion stays
// on when none is installed.
class OttavMotionPreference : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    /// The desktop asks for less motion: pressed buttons keep their size.
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    // One per engine, owned by it, following the setting installed at that
    // moment.
    static OttavMotionPreference *create(QQmlEngine *engine, QJSEngine *);

    bool reduceMotion() const;

Q_SIGNALS:
    void reduceMotionChanged();

private:
    // Only create() makes one: QML would otherwise construct its own.
    explicit OttavMotionPreference(DesktopMotionSetting *setting, QObject *parent);

    QPointer<DesktopMotionSetting> m_setting;
};
