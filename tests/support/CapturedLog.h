#pragma once

#include <QString>
#include <QtGlobal>

// Turns one logging category's info lines on and collects them, from every
// thread, until destroyed; the previous message handler and rules come back
// then. One at a time.
class CapturedLog
{
public:
    explicit CapturedLog(const char *category);
    ~CapturedLog();
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;

    // Every line so far, each ending in "\n".
    QString text() const;

private:
    QtMessageHandler m_previous = nullptr;
};
