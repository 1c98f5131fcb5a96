// The table of what each mode takes from the system.
#include "startup/mode_rules.hpp"

namespace glimmer {

ModeRules RulesFor(const StartRequest &request) {
    ModeRules rules;
    switch (request.mode) {
    case StartMode::FullScreen:
        rules = kFullScreenRules;
        break;
    case StartMode::Password:
        // The saver runs behind the password dialog, without telling the system it runs.
        rules = kFullScreenRules;
        rules.placement = WindowPlacement::CoverScreen;
        rules.take_input = false;
        break;
    case StartMode::Hack:
        // The daemon owns the session: its grabs, its lock, its pointer; a lock screen plays no
        // song unless asked to.
        rules = {
            .placement = request.host_handle != 0 ? WindowPlacement::InsideHost
                                                  : WindowPlacement::CoverRootBelow,
            .music = request.music,
            .fit = PictureFit::Cover,
            .follow_size = true,
            .daemon_music = true,
        };
        break;
    case StartMode::Window:
        // To try the saver: it takes nothing, no input acts on it, and it ends when closed.
        rules = {
            .placement = WindowPlacement::OwnWindow,
            .music = request.music,
            .fit = PictureFit::Cover,
            .follow_size = true,
        };
        break;
    case StartMode::Preview:
    case StartMode::Configure:
    case StartMode::Help:
    case StartMode::Version:
    case StartMode::AddToDaemon:
    case StartMode::None:
        break;
    }
    return rules;
}

ModeRules ForWaylandSession(ModeRules rules) {
    rules.switch_display = false;
    rules.fit = PictureFit::Cover;
    rules.follow_size = true;
    return rules;
}

std::string_view SaverWindowTitle(WindowPlacement placement) {
    return placement == WindowPlacement::OwnWindow ? "Glimmerfall" : kSaverWindowName;
}

bool InputPassesThrough(const ModeRules &rules) {
    return !rules.input_acts && rules.placement != WindowPlacement::OwnWindow;
}

} // namespace glimmer
