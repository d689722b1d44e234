#pragma once

#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>

// A fresh, empty settings file installed as the shared settings for the
// lifetime of one test.
class ScopedUserDefaults
{
public:
    ScopedUserDefaults();
    ~ScopedUserDefaults();

    UserDefaults &operator*() { return *m_defaults; }
    UserDefaults *operator->() { return m_defaults.get(); }
    UserDefaults *get() { return m_defaults.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};
