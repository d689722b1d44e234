/*
 * Hands QML the theme list as plain maps built fresh on each read, and a description for whatever
 * raw value is stored.
 */
#include "theme/OttavThemeCatalog.h"

#include "theme/OttavTheme.h"

OttavThemeCatalog::OttavThemeCatalog(QObject *parent)
    : QObject(parent)
{
}

QVariantList OttavThemeCatalog::themes() const
{
    QVariantList themes;
    for (const OttavTheme theme : OttavTheme::allCases()) {
        themes.append(QVariantMap{
            {QStringLiteral("rawValue"), theme.rawValue()},
            {QStringLiteral("displayName"), theme.displayName()},
            {QStringLiteral("description"), theme.description()},
        });
    }
    return themes;
}

QString OttavThemeCatalog::descriptionFor(const QString &storedRawValue) const
{
    if (const auto theme = OttavTheme::fromRawValue(storedRawValue))
        return theme->description();
    // Shown for an empty or unknown stored value.
    return QStringLiteral("Theme applies to app chrome and terminal colours.");
}
