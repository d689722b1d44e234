/*
 * Installs settings backed by settings.json in a temporary folder as the standard ones;
 * destruction sets the standard to null.
 */
#include "support/ScopedUserDefaults.h"

ScopedUserDefaults::ScopedUserDefaults()
    : m_defaults(std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("settings.json"))))
{
    UserDefaults::setStandard(m_defaults.get());
}

ScopedUserDefaults::~ScopedUserDefaults()
{
    UserDefaults::setStandard(nullptr);
}
