// The plan of which monitor the saver takes and which ones it covers, and the cover windows that
// follow it.
#include "display/monitors.hpp"

#include <algorithm>

#include "common/convert.hpp"

namespace glimmer {

namespace {

// Chooses the saver's monitor and the ones to cover, works out the screen's size around a mode
// switch, and keeps the cover windows in line with the monitors. The planning functions only
// compute and return indices into the lists they were given; MonitorCoverSet::Plan alone acts on
// windows. It passes the covers it holds to PlanCovers, which relies on PlanMonitors for the
// choice, then carries out the steps in order. What remains is held as the input of the next plan.
bool HasArea(const MonitorArea &m) { return m.width > 0 && m.height > 0; }

bool SameArea(const MonitorArea &a, const MonitorArea &b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

} // namespace

std::optional<std::size_t> ChooseSaverMonitor(const std::vector<MonitorCandidate> &candidates) {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].usable)
            continue;
        // A usable primary wins at once, even after an earlier candidate was noted; an unusable
        // primary has already been skipped.
        if (candidates[i].primary)
            return i;
        if (!chosen)
            chosen = i;
    }
    return chosen;
}

MonitorPlan PlanMonitors(const std::vector<MonitorArea> &monitors, bool cover_others) {
    MonitorPlan plan;
    std::vector<MonitorCandidate> candidates;
    for (const MonitorArea &m : monitors)
        candidates.push_back({HasArea(m), m.primary});
    plan.saver = ChooseSaverMonitor(candidates);
    if (!plan.saver || !cover_others)
        return plan;
    // Starting with the saver's area keeps its mirrors uncovered as well. With the saver at 0, 0
    // in 1920 x 1080, a second monitor of the same place and size is skipped and one at 1920, 0 is
    // covered. Only identical rectangles count as mirrors; partly overlapping ones are each
    // covered.
    std::vector<MonitorArea> taken{monitors[*plan.saver]};
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const MonitorArea &m = monitors[i];
        if (i == *plan.saver || !HasArea(m) ||
            std::any_of(taken.begin(), taken.end(),
                        [&](const MonitorArea &t) { return SameArea(t, m); }))
            continue;
        plan.covered.push_back(i);
        taken.push_back(m);
    }
    return plan;
}

MonitorPlan PlanOutputs(const std::vector<MonitorArea> &outputs, bool cover_others) {
    // Asked only for the saver's choice: with covering on, outputs of equal size all reported at
    // 0, 0 would be dropped as mirrors.
    MonitorPlan plan = PlanMonitors(outputs, false);
    if (!plan.saver || !cover_others)
        return plan;
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (i != *plan.saver && HasArea(outputs[i]))
            plan.covered.push_back(i);
    return plan;
}

ScreenArea ScreenForMode(const ScreenArea &now, std::int32_t left, std::int32_t top, bool sideways,
                         std::int32_t mode_width, std::int32_t mode_height,
                         const std::vector<MonitorArea> &others) {
    ScreenArea screen;
    screen.width = left + (sideways ? mode_height : mode_width);
    screen.height = top + (sideways ? mode_width : mode_height);
    // A mode of 800 x 600 at 0, 0 beside a monitor of 1280 x 1024 at 1920, 0 needs a screen of
    // 3200 x 1024.
    for (const MonitorArea &other : others) {
        screen.width = std::max(screen.width, other.left + other.width);
        screen.height = std::max(screen.height, other.top + other.height);
    }
    // Millimetres scale with the pixels: 508 mm over 1920 pixels become 254 mm over 960. The
    // product is taken in double so that it cannot overflow an integer, and a width of 0 gives 0
    // instead of a division by zero.
    screen.mm_width =
        now.width > 0 ? NearestInt(double(now.mm_width) * screen.width / now.width) : 0;
    screen.mm_height =
        now.height > 0 ? NearestInt(double(now.mm_height) * screen.height / now.height) : 0;
    return screen;
}

// From 1920 x 1080 to 1280 x 1440 the first step is 1920 x 1440, which holds both the old and the
// new mode, and the last is 1280 x 1440.
ScreenResize PlanScreenResize(const ScreenArea &before, const ScreenArea &target) {
    ScreenResize steps;
    const std::int32_t grown_width = std::max(before.width, target.width);
    const std::int32_t grown_height = std::max(before.height, target.height);
    if (grown_width != before.width || grown_height != before.height) {
        const bool final_size = grown_width == target.width && grown_height == target.height;
        steps.first =
            ScreenArea{grown_width, grown_height, final_size ? target.mm_width : before.mm_width,
                       final_size ? target.mm_height : before.mm_height};
    }
    // A change in millimetres alone also needs this step, and then it is the only one.
    if (grown_width != target.width || grown_height != target.height ||
        before.mm_width != target.mm_width || before.mm_height != target.mm_height)
        steps.last = target;
    return steps;
}

CoverPlan PlanCovers(const std::vector<NamedMonitor> &monitors,
                     const std::vector<NamedMonitor> &held, bool cover_others) {
    std::vector<MonitorArea> areas;
    for (const NamedMonitor &m : monitors)
        areas.push_back(m.area);
    const MonitorPlan monitor_plan = PlanMonitors(areas, cover_others);
    CoverPlan plan{monitor_plan.saver, {}};
    std::vector<bool> taken(held.size(), false);
    // When no monitor has an area, or cover_others is false, this list is empty and every held
    // cover ends up removed below.
    for (const std::size_t i : monitor_plan.covered) {
        std::size_t h = 0;
        // Matched by name, since a monitor's place in the list may differ from one plan to the
        // next. The taken flags let each held cover serve once, so two monitors of one name never
        // share a window.
        while (h < held.size() && (taken[h] || held[h].name != monitors[i].name))
            ++h;
        if (h == held.size()) {
            plan.steps.push_back({CoverStep::Action::kAdd, i, 0});
            continue;
        }
        taken[h] = true;
        const bool moved = !SameArea(held[h].area, monitors[i].area);
        plan.steps.push_back({moved ? CoverStep::Action::kMove : CoverStep::Action::kKeep, i, h});
    }
    for (std::size_t h = 0; h < held.size(); ++h)
        if (!taken[h])
            plan.steps.push_back({CoverStep::Action::kRemove, 0, h});
    return plan;
}

std::optional<std::size_t> MonitorCoverSet::Plan(const std::vector<NamedMonitor> &monitors) {
    // Built in the order of held_, so that step.held indexes both lists; held_ must therefore stay
    // unchanged until every step is done.
    std::vector<NamedMonitor> held;
    for (const Held &h : held_)
        held.push_back(h.at);
    const CoverPlan plan = PlanCovers(monitors, held, cover_others_);
    const auto traced = [this](const NamedMonitor &m) {
        trace_.Event<"saver.cover">({{"monitor", m.name},
                                     {"x", m.area.left},
                                     {"y", m.area.top},
                                     {"width", m.area.width},
                                     {"height", m.area.height}});
    };
    std::vector<Held> kept;
    for (const CoverStep &step : plan.steps) {
        switch (step.action) {
        case CoverStep::Action::kKeep:
            kept.push_back(held_[step.held]);
            break;
        case CoverStep::Action::kMove:
            // The window carries over while the name and area are the new ones, so the next plan
            // compares against where the cover now stands.
            kept.push_back({monitors[step.monitor], held_[step.held].window});
            windows_.PlaceCover(kept.back().window, kept.back().at.area);
            traced(kept.back().at);
            break;
        case CoverStep::Action::kAdd:
            // A monitor whose window could not be made is not held, so the next plan comes to kAdd
            // for it again.
            if (const CoverWindows::Id window =
                    windows_.MakeCover(step.monitor, monitors[step.monitor].area)) {
                kept.push_back({monitors[step.monitor], window});
                traced(kept.back().at);
            }
            break;
        case CoverStep::Action::kRemove:
            windows_.DestroyCover(held_[step.held].window);
            break;
        }
    }
    held_ = std::move(kept);
    return plan.saver;
}

std::vector<CoverWindows::Id> MonitorCoverSet::Covers() const {
    std::vector<CoverWindows::Id> windows;
    for (const Held &h : held_)
        windows.push_back(h.window);
    return windows;
}

} // namespace glimmer
