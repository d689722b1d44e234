/*
 * Exposes the desktop's reduce-motion setting to QML as a singleton, forwarding the setting's
 * change signal and reading false when no setting exists.
 */
#include "theme/OttavMotionPreference.h"

#include "platform/DesktopMotionSetting.h"

#include <QQmlEngine>

OttavMotionPreference *OttavMotionPreference::create(QQmlEngine *, QJSEngine *)
{
    // The engine owns its singletons and deletes this one with itself.
    return new OttavMotionPreference(DesktopMotionSetting::shared(), nullptr);
}

OttavMotionPreference::OttavMotionPreference(DesktopMotionSetting *setting, QObject *parent)
    : QObject(parent)
    , m_setting(setting)
{
    if (m_setting) {
        connect(m_setting, &DesktopMotionSetting::reducesMotionChanged, this,
                &OttavMotionPreference::reduceMotionChanged);
        // QPointer goes null when the setting is deleted and reduceMotion then reads false; this
        // connection tells bindings to re-read it.
        connect(m_setting, &QObject::destroyed, this, &OttavMotionPreference::reduceMotionChanged);
    }
}

bool OttavMotionPreference::reduceMotion() const
{
    return m_setting && m_setting->reducesMotion();
}
