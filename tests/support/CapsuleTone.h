#pragma once

#include <QObject>
#include <QVariant>

// The tones of OttavCapsuleButtonStyle, numbered as its QML enum numbers
// them. An alert draws the button Return presses as Primary, and every
// other button but a destructive one as Neutral.
enum class CapsuleTone { Primary, Secondary, Neutral, Destructive };

inline CapsuleTone capsuleTone(const QObject *button)
{
    return CapsuleTone(button->property("tone").toInt());
}
