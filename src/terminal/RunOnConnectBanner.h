#pragma once

#include <QString>
#include <QStringList>

// The banner shown while a screen's run-on-connect snippets wait and run.
struct RunOnConnectBanner
{
    int count = 0;
    // The snippets' names as stored, in run order.
    QStringList names;

    // "Running snippet on connect…", or with the count for several.
    QString title() const;
    // "Waiting briefly for the shell to settle, then sending: " and the
    // first three names, with " +N more" for the rest.
    QString detail() const;

    friend bool operator==(const RunOnConnectBanner &, const RunOnConnectBanner &) = default;
};
