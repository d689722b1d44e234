#pragma once

#include "window/support/LayoutCensus.h"
#include "support/CollectedWarnings.h"

#include <QSet>
#include <QString>
#include <QStringList>

class QQuickItem;
class ShownMainWindow;

// A walk through the app's screens in one window, at one size and theme:
// the test opens each screen and calls look(), which waits until nothing
// moves, then has LayoutCensus look at the popup on top (or the window when
// none is open) at every scroll position of its lists and forms, and
// collects every warning Qt logged since the last look. A fault of a piece
// shared by many screens is kept once, with the first screen it showed on.
//
// With OTTAVEL_CENSUS_SCREENSHOTS naming a folder, each look also saves the
// window as an image there, for a person to look at.
class CensusTour
{
public:
    CensusTour(ShownMainWindow &main, QString viewName);

    void look(const QString &screen);
    // Opens each picker (a ComboBox named "pickerBox") of the popup on top,
    // or of the window, and looks at its list.
    void lookAtPickers(const QString &screen);

    // The popup drawn on top, or null when only the window shows.
    QQuickItem *topPopup() const;
    // Closes the popup on top as Escape would, whatever its close policy,
    // and waits until it has gone.
    bool closeTopPopup();
    // Waits until nothing in the window moves or fades any more.
    void settle();

    QStringList faults() const { return m_faults; }

private:
    void lookAtScrollPositions(const QString &screen, QQuickItem *layer);
    void record(const QString &screen, const QStringList &faults);
    void recordWarnings(const QString &screen);
    void saveScreenshot(const QString &screen);

    ShownMainWindow &m_main;
    QString m_viewName;
    CollectedWarnings m_warnings;
    LayoutCensus m_census;
    qsizetype m_warningsSeen = 0;
    QStringList m_faults;
    QSet<QString> m_seenFaults;
    int m_shots = 0;
};
