/*
 * Checks HostConnectDecision::decide against a table of cases. Each row sets the host's tmux flag
 * and configured session name, may seed a remembered session, and passes a session listing or
 * none. It then compares both the returned decision and the session remembered afterwards. A last
 * test checks that reconciling with an empty listing forgets what was remembered.
 */
#include "hosts/HostConnectDecision.h"
#include "stores/LastTmuxSession.h"
#include "support/HostFixtures.h"
#include "support/ScopedUserDefaults.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Action = HostConnectDecision::Action;

// listed is the listing handed to decide, with nullopt for no listing; rememberedBefore seeds the
// store before the call; expected and rememberedAfter are the two outcomes checked.
struct DecisionCase
{
    const char *name;
    bool attachTmux;
    QString configuredName;
    std::optional<QStringList> listed;
    std::optional<QString> rememberedBefore;
    HostConnectDecision expected;
    std::optional<QString> rememberedAfter;
};

// Named empties, so rows read as "not listed" or "nothing remembered" rather than bare braces.
const std::optional<QStringList> notListed;
const std::optional<QString> none;

// A decision of {} is the default one, expected when there is no listing, tmux is off, or the
// listing is empty. Example: configured "w eb" against listing {"api", "web"} is expected to open
// and remember "web", while "!!" is expected to show the list, just as "main" does.
const DecisionCase decisionCases[] = {
    {"no listing: plain open", true, u"main"_s, notListed, u"work"_s, {}, u"work"_s},
    {"tmux off: listing ignored, nothing remembered", false, u"main"_s, QStringList{u"work"_s}, none, {}, none},
    {"first listing failed (no sessions): plain open", true, u"main"_s, QStringList{}, u"old"_s, {}, u"old"_s},
    {"remembered session still runs", true, u"main"_s, QStringList{u"alpha"_s, u"beta"_s}, u"beta"_s,
     {Action::openTerminal, u"beta"_s}, u"beta"_s},
    {"stale remembered session, one session runs", true, u"main"_s, QStringList{u"work"_s}, u"gone"_s,
     {Action::openTerminal, u"work"_s}, u"work"_s},
    {"configured session among several", true, u"web"_s, QStringList{u"api"_s, u"web"_s}, none,
     {Action::openTerminal, u"web"_s}, u"web"_s},
    {"configured name compared sanitised", true, u"w eb"_s, QStringList{u"api"_s, u"web"_s}, none,
     {Action::openTerminal, u"web"_s}, u"web"_s},
    {"configured main says nothing: list shown", true, u"main"_s, QStringList{u"api"_s, u"web"_s}, none,
     {Action::showSessions, none}, none},
    {"configured punctuation sanitises to main", true, u"!!"_s, QStringList{u"api"_s, u"main"_s}, none,
     {Action::showSessions, none}, none},
    {"only session with a dot opens and is remembered as listed", true, u"main"_s, QStringList{u"my.work"_s}, none,
     {Action::openTerminal, u"my.work"_s}, u"my.work"_s},
    {"a sanitised memory of a listed name gives way to the name as listed", true, u"main"_s,
     QStringList{u"my.work"_s}, u"mywork"_s, {Action::openTerminal, u"my.work"_s}, u"my.work"_s},
    {"remembered listed name with a space still runs", true, u"main"_s, QStringList{u"a b"_s, u"c"_s}, u"a b"_s,
     {Action::openTerminal, u"a b"_s}, u"a b"_s},
};

} // namespace

TEST(HostConnectDecision, PicksRememberedOnlyOrConfiguredSession)
{
    for (const DecisionCase &row : decisionCases) {
        SCOPED_TRACE(row.name);
        // Made per row, so what one row remembers cannot reach the next.
        ScopedUserDefaults defaults;
        Host host = testHost(1, u"Box"_s);
        host.attachTmux = row.attachTmux;
        host.tmuxSessionName = row.configuredName;
        if (row.rememberedBefore)
            rememberLastTmuxSession(*row.rememberedBefore, host.id);

        // The call has a side effect as well as a result, so each row checks both.
        EXPECT_EQ(HostConnectDecision::decide(host, row.listed), row.expected);
        EXPECT_EQ(lastTmuxSession(host.id), row.rememberedAfter);
    }
}

TEST(HostConnectDecision, ReconcileForgetsWhenNothingRuns)
{
    ScopedUserDefaults defaults;
    const Host host = testHost(1, u"Box"_s);
    rememberLastTmuxSession(u"work"_s, host.id);
    // The listing here is empty rather than nullopt. The "first listing failed" row passes an
    // empty listing to decide and keeps "old", but reconcile is expected to forget.
    HostConnectDecision::reconcileRememberedSession(host, {});
    EXPECT_EQ(lastTmuxSession(host.id), std::nullopt);
}
