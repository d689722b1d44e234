/*
 * Runs the action tour once per view: a fixed list of named steps, each a lambda that calls one of
 * the fixture's tour methods, is run in order. Each step runs under a scoped trace carrying its
 * name, and every popup is closed afterwards. The suite is instantiated for a phone-sized light
 * view and a desktop-sized dark view, each named by its `name` field.
 */
#include "ActionTour.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Lets gtest print a TourView parameter by its name alone, rather than as raw bytes.
void PrintTo(const TourView &view, std::ostream *out)
{
    *out << view.name;
}

} // namespace

// Each step starts where the one before left the app; one that fails
// returns, and the next starts from the window with no popup open.
TEST_P(ActionTour, EveryMenuEntryDoesWhatItSays)
{
    // Order matters: each step inherits the app state the previous one left, apart from popups,
    // which the loop closes.
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"Settings › theme", [this] { switchTheme(); }},
        {"+ menu", [this] { addMenu(); }},
        {"host menu › Connect", [this] { connectFromHostMenu(); }},
        {"host menu", [this] { hostMenu(); }},
        {"split menu", [this] { splitMenu(); }},
        {"tmux palette actions", [this] { tmuxPaletteActions(); }},
        {"clipboard menu", [this] { clipboardMenu(); }},
        {"palette", [this] { paletteActions(); }},
        {"palette › Open Settings", [this] { paletteSettings(); }},
        {"snippets", [this] { snippets(); }},
        {"files menus", [this] { filesMenus(); }},
        {"file row menus", [this] { fileRowMenus(); }},
    };
    for (const auto &[name, step] : steps) {
        // Failures raised inside the step are labelled with its name in gtest's output.
        SCOPED_TRACE(name);
        step();
        // Closing down to zero popups gives the next step the bare window, even after a step that
        // failed part-way.
        m_press.closeDownTo(0);
    }
}

// The name generator turns each test's suffix into the view's name, e.g.
// Views/ActionTour.EveryMenuEntryDoesWhatItSays/phone_light.
INSTANTIATE_TEST_SUITE_P(Views, ActionTour,
                         ::testing::Values(TourView{"phone_light", {390, 844}, "solarizedLight", "Solarized Light",
                                                    "dracula"},
                                           TourView{"desktop_dark", {1280, 800}, "dracula", "Dracula",
                                                    "solarizedLight"}),
                         [](const auto &info) { return std::string(info.param.name); });
