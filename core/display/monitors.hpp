// Several monitors: which one the saver takes, which ones are covered for the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/trace.hpp"
#include "ports/display.hpp"

namespace glimmer {

// One monitor or output as a candidate for the saver's: whether it can take it (it has an area,
// it is lit) and whether the system names it primary.
struct MonitorCandidate {
    bool usable = false;
    bool primary = false;
};

// The one the saver takes: the primary among the usable ones, else the first usable one; nothing
// when none is usable. The monitor plan and the display-mode switch both take it.
std::optional<std::size_t> ChooseSaverMonitor(const std::vector<MonitorCandidate> &candidates);

struct MonitorPlan {
    // The monitor whose mode the saver switches and whose area its window covers; nothing when
    // the platform lists no monitor with an area.
    std::optional<std::size_t> saver;
    // The monitors that get a black window, in the platform's order: every other monitor with an
    // area of its own. A mirror of an area already covered gets none.
    std::vector<std::size_t> covered;
    friend bool operator==(const MonitorPlan &, const MonitorPlan &) = default;
};

// The saver takes the primary monitor, else the first one with an area (as the display-mode
// switch takes the primary output, else the first lit one). With cover_others false only the
// saver's monitor is named.
MonitorPlan PlanMonitors(const std::vector<MonitorArea> &monitors, bool cover_others);

// The same for outputs whose places the platform cannot tell (a Wayland compositor such as
// wlroots reports each at 0, 0): no output counts as a mirror, so with cover_others every other
// output with an area is covered. The saver takes the primary, else the first with an area.
MonitorPlan PlanOutputs(const std::vector<MonitorArea> &outputs, bool cover_others);

// The screen, the desktop's whole area around the monitors, in pixels and in millimetres.
struct ScreenArea {
    std::int32_t width = 0, height = 0;
    std::int32_t mm_width = 0, mm_height = 0;
    friend bool operator==(const ScreenArea &, const ScreenArea &) = default;
};

// The screen that holds every lit monitor once the saver's, at left, top, shows a mode of
// mode_width x mode_height (turned sideways: its sides swapped), at the present pixel density:
// as wide and as high as the saver's monitor and every other one (others) reach.
ScreenArea ScreenForMode(const ScreenArea &now, std::int32_t left, std::int32_t top, bool sideways,
                         std::int32_t mode_width, std::int32_t mode_height,
                         const std::vector<MonitorArea> &others);

// The screen's sizes around a switch of the saver's monitor, which must fit the screen at every
// step: it grows first, to the larger of each side (at the target's density when that is the
// target's size already, else at the present one), and shrinks last, to the target, where the
// grown size or the density is not the target's. Nothing where a step is not needed.
struct ScreenResize {
    std::optional<ScreenArea> first; // before the monitor's mode is set
    std::optional<ScreenArea> last;  // after it was set
    friend bool operator==(const ScreenResize &, const ScreenResize &) = default;
};
ScreenResize PlanScreenResize(const ScreenArea &before, const ScreenArea &target);

// A monitor with the name the platform knows it by (an X output, a display device): a cover stays
// over the monitor of its name from one plan to the next.
struct NamedMonitor {
    std::string name;
    MonitorArea area;
    friend bool operator==(const NamedMonitor &, const NamedMonitor &) = default;
};

// What becomes of one cover window when the monitors are planned again.
struct CoverStep {
    enum class Action { kKeep, kMove, kAdd, kRemove };
    Action action;
    // keep, move, add: the monitor it covers, in the list planned; remove: unused.
    std::size_t monitor = 0;
    // keep, move, remove: the cover it was, in the list held; add: unused.
    std::size_t held = 0;
    friend bool operator==(const CoverStep &, const CoverStep &) = default;
};

struct CoverPlan {
    // The saver's monitor, as PlanMonitors chooses it.
    std::optional<std::size_t> saver;
    // The covers of the plan in the monitors' order (a cover that stays keeps its window, so its
    // monitor never shows the desktop between two plans), then the ones that go: a new cover is
    // shown before an old one goes.
    std::vector<CoverStep> steps;
    friend bool operator==(const CoverPlan &, const CoverPlan &) = default;
};

// Plans the covers over monitors, given the ones held now (each with the monitor it covers and
// the area it stands at): a held cover over a monitor of the same name stays, moved where that
// monitor's area has changed.
CoverPlan PlanCovers(const std::vector<NamedMonitor> &monitors,
                     const std::vector<NamedMonitor> &held, bool cover_others);

// The cover windows of one saver window: planned again whenever the platform's monitors change,
// each cover traced as `saver.cover` where it appears and wherever the desktop moves it. The
// platform destroys the windows still held when it goes.
class MonitorCoverSet {
  public:
    MonitorCoverSet(CoverWindows &windows, bool cover_others, const Trace &trace)
        : windows_(windows), cover_others_(cover_others), trace_(trace) {}

    // Applies the plan over monitors as the platform lists them now; gives the saver's monitor.
    std::optional<std::size_t> Plan(const std::vector<NamedMonitor> &monitors);
    // The windows held, in the order of the monitors they cover.
    std::vector<CoverWindows::Id> Covers() const;

  private:
    struct Held {
        NamedMonitor at;
        CoverWindows::Id window;
    };
    CoverWindows &windows_;
    bool cover_others_;
    const Trace &trace_;
    std::vector<Held> held_;
};

} // namespace glimmer
