// The saver's parts on Linux.
#include "saver_parts_linux.hpp"

#include <QFile>
#include <QIcon>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "display_modes_x11.hpp"
#include "fonts_qt.hpp"
#include "keyboard_x11.hpp"
#include "setup_dialog_qt.hpp"
#include "sound_player_fluidsynth.hpp"
#include "startup/usage.hpp"
#include "timer_qt.hpp"
#include "window_system_qt.hpp"
#include "x11_connection_qt.hpp"

namespace glimmer::linux {

namespace {

int g_signal_pipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signal_number) {
    const char byte = static_cast<char>(signal_number);
    [[maybe_unused]] const auto written = write(g_signal_pipe[1], &byte, 1);
}

QImage BuiltinPicture(const char *name) { return QImage(QString(":/resources/") + name); }

} // namespace

SessionFacts SessionFactsFromEnvironment() {
    SessionFacts facts;
    if (const char *platform = std::getenv("QT_QPA_PLATFORM"))
        facts.qt_platform = platform;
    if (const char *type = std::getenv("XDG_SESSION_TYPE"))
        facts.session_type = type;
    const char *wayland_display = std::getenv("WAYLAND_DISPLAY");
    facts.wayland = wayland_display && *wayland_display;
    return facts;
}

LinuxSaverParts::LinuxSaverParts(int &argc, char **argv, const Trace &trace, const ModeRules &rules,
                                 bool wayland, x11::ModeSwitchReporter *reporter)
    : argc_(argc), argv_(argv), trace_(trace), rules_(rules), wayland_(wayland),
      mode_reporter_(reporter), store_(trace) {}

LinuxSaverParts::~LinuxSaverParts() = default;

void LinuxSaverParts::EnsureApplication() {
    if (app_)
        return;
    if (wayland_) {
        // The saver's surfaces are the Wayland layer's own: Qt only draws into images and runs the
        // timers, and touches no window system.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        trace_.Event<"session.platform">({{"platform", "wayland-client"}, {"wayland", true}});
    } else if (!qt::PrepareWindowSystem(trace_)) {
        // Nothing has been taken yet: a session without X11 ends the program here, with its
        // reason.
        std::_Exit(1);
    }
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setApplicationName("Glimmerfall");
    QIcon icon;
    for (const char *size : {"16", "32", "48"})
        icon.addFile(QString(":/resources/glimmerfall-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    qt::LoadClassicFonts(); // the overlays' Tahoma
    WatchTerminationSignals();
}

int LinuxSaverParts::RunEventLoop() { return app_ ? QApplication::exec() : 0; }

// In the system's own bytes throughout: a folder's name need not be valid UTF-8, and a QString
// would turn such bytes into U+FFFD, naming another folder.
DataFolderFacts LinuxSaverParts::DataFolderPlaces() {
    namespace fs = std::filesystem;
    DataFolderFacts facts;
    if (const char *value = std::getenv("GLIMMERFALL_DATA_DIR"))
        facts.from_environment = value;
    std::error_code error;
    fs::path program_folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error || program_folder.empty())
        program_folder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    facts.candidates = {(program_folder / "../share/glimmerfall").native(),
                        GLIMMERFALL_INSTALLED_DATA_DIR};
    facts.is_folder = [](const std::string &candidate) {
        std::error_code unused;
        return fs::is_directory(candidate, unused);
    };
    facts.normalise = [](const std::string &folder) {
        return fs::path(folder).lexically_normal().native();
    };
    facts.separators = "/";
    return facts;
}

bool LinuxSaverParts::DisplayPropertiesOpen() {
    // No X11 window of a Wayland session's saver is asked about: X11 is not used there at all.
    return !wayland_ && x11::TopLevelWindowTitled(kDisplayPropertiesTitle);
}

bool LinuxSaverParts::OtherInstanceRunning() {
    if (!instance_lock_)
        instance_lock_.emplace();
    return instance_lock_->OtherInstanceRunning();
}

bool LinuxSaverParts::WatchHost(std::int32_t host) {
    EnsureApplication();
    host_watch_ = std::make_unique<x11::X11WindowWatch>(static_cast<unsigned long>(host));
    return host_watch_->Watching();
}

void LinuxSaverParts::EmbedInHost(std::int32_t host) {
    host_.reset(QWindow::fromWinId(static_cast<WId>(host)));
    window_->EmbedIn(host_.get(), *host_watch_->CurrentSize());
    FollowHost();
}

void LinuxSaverParts::PlacedInHost(std::int32_t host) {
    trace_.Event<"saver.placed">(
        {{"host", host}, {"width", window_->width()}, {"height", window_->height()}});
}

void LinuxSaverParts::FollowHost() {
    host_notifier_ =
        std::make_unique<QSocketNotifier>(host_watch_->Descriptor(), QSocketNotifier::Read);
    QObject::connect(host_notifier_.get(), &QSocketNotifier::activated, [this] {
        if (!host_watch_->Read())
            return;
        if (const auto size = host_watch_->CurrentSize()) {
            window_->ResizeToDevicePixels(*size);
            return;
        }
        host_notifier_->setEnabled(false);
        window_->Dispatch([](SaverWindow &s) { s.OnClosedFromOutside("host-gone"); });
    });
    // What arrived while the window was being made is already in the watch's queue.
    if (host_watch_->Read() && host_watch_->CurrentSize())
        window_->ResizeToDevicePixels(*host_watch_->CurrentSize());
}

SaverWindowParts LinuxSaverParts::CreateSaverWindow(const ModeRules &rules) {
    EnsureApplication();
    if (wayland_) {
        wayland_window_ = wayland::WaylandSaverWindow::Create(
            [] { return BuiltinPicture("start.bmp"); }, rules, trace_);
        if (!wayland_window_) {
            std::fputs(WaylandRefusedText().c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(1);
        }
        trace_.Event<"display.fixed">({{"reason", "wayland"}, {"fit", "cover"}});
        return {*wayland_window_, *wayland_window_, *wayland_window_};
    }
    window_ =
        std::make_unique<qt::QtSaverWindow>([] { return BuiltinPicture("start.bmp"); }, rules);
    if (rules.cover_other_monitors) {
        covers_ = std::make_unique<qt::QtMonitorCovers>(*window_, trace_);
        if (covers_->SaverScreen())
            window_->setScreen(covers_->SaverScreen());
    }
    // Keys act on their release, so a held key must not send one with every repeat.
    trace_.Event<"saver.keyboard">(
        {{"held_keys_as_presses", x11::SendHeldKeysAsPresses(qt::AppX11Connection())}});
    boxes_.SetOwner(nullptr);
    // Grabs that another client keeps would leave a full-screen window that no input reaches.
    x11_grab_ = std::make_unique<qt::QtGrabFlag>(*window_, trace_,
                                                 [this] { session_->EndFromOutside("no-input"); });
    return {*window_, *window_, *x11_grab_};
}

std::unique_ptr<Timer> LinuxSaverParts::MakeTimer(std::size_t, int period_ms,
                                                  std::function<void()> on_tick) {
    return std::make_unique<qt::QtTimer>(period_ms, std::move(on_tick));
}

std::unique_ptr<SoundPlayer> LinuxSaverParts::MakeSoundPlayer() {
    // The player loads its SoundFont once, here, before the window shows.
    return std::make_unique<fluid::FluidSoundPlayer>(trace_);
}

bool LinuxSaverParts::TakeMusicLock() {
    music_lock_ = std::make_unique<posix::PosixMusicLock>();
    return music_lock_->Held();
}

bool LinuxSaverParts::ScreenLocked() {
    if (!daemon_status_)
        daemon_status_ = std::make_unique<x11::X11DaemonStatus>();
    return daemon_status_->ScreenLocked();
}

std::unique_ptr<DisplayModePort> LinuxSaverParts::MakeDisplayModes() {
    return std::make_unique<x11::X11DisplayModes>(mode_reporter_);
}

void LinuxSaverParts::Attach(SaverWindow &core, std::function<void()> end_program) {
    if (wayland_window_)
        wayland_window_->Attach(&core, std::move(end_program));
    else if (window_)
        window_->Attach(&core, std::move(end_program));
}

void LinuxSaverParts::Dispatch(const std::function<void(SaverWindow &)> &call) {
    if (wayland_window_)
        wayland_window_->Dispatch(call);
    else if (window_)
        window_->Dispatch(call);
}

void LinuxSaverParts::PlaceSaverFullScreen(std::int32_t) {
    if (wayland_window_) {
        // The surfaces lie on the compositor's overlay layer (or full screen) from the start.
        trace_.Event<"saver.placed">({{"width", wayland_window_->ClientSize().width},
                                      {"height", wayland_window_->ClientSize().height}});
        return;
    }
    // X11 has no host for a full-screen run; the window goes straight above everything else.
    window_->CoverScreen();
    window_->raise();
    window_->activateWindow();
    trace_.Event<"saver.placed">(
        {{"width", window_->ClientSize().width}, {"height", window_->ClientSize().height}});
}

bool LinuxSaverParts::ShowPreview(std::int32_t host) {
    EnsureApplication();
    const auto host_size = x11::X11WindowSize(static_cast<unsigned long>(host));
    if (!host_size) {
        trace_.Event<"preview.nohost">({{"host", host}});
        return false;
    }
    preview_host_ = host;
    preview_ = std::make_unique<qt::QtPreviewWindow>(BuiltinPicture("preview.bmp"),
                                                     static_cast<WId>(host), *host_size);
    trace_.Event<"preview.shown">(
        {{"host", host}, {"width", host_size->width}, {"height", host_size->height}});
    return true;
}

std::optional<Size> LinuxSaverParts::PreviewHostSize() {
    return x11::X11WindowSize(static_cast<unsigned long>(preview_host_));
}

std::unique_ptr<Timer> LinuxSaverParts::MakePreviewTimer(int period_ms,
                                                         std::function<void()> on_tick) {
    return std::make_unique<qt::QtTimer>(period_ms, std::move(on_tick));
}

void LinuxSaverParts::RunSetupDialog() {
    EnsureApplication();
    qt::RunSetupDialog(store_, boxes_, shell_open_, trace_);
}

void LinuxSaverParts::ShowPasswordDialog() {
    boxes_.SetOwner(window_.get());
    boxes_.Show(NoPasswordText(), "Glimmerfall", MessageIcon::Information, MessageButtons::Ok);
}

void LinuxSaverParts::Print(std::string_view text, bool complaint) {
    std::FILE *stream = complaint ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void LinuxSaverParts::WatchTerminationSignals() {
    if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &action, nullptr);
    if (StopEndsRun(rules_)) {
        // A stopped saver would keep the switched display and the grabs, frozen over the
        // desktop: Ctrl+Z ends it as SIGTERM does. Its output to a terminal it runs in the
        // background of must not stop it either.
        sigaction(SIGTSTP, &action, nullptr);
        signal(SIGTTOU, SIG_IGN);
        signal(SIGTTIN, SIG_IGN);
    }
    signal_notifier_ = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(signal_notifier_.get(), &QSocketNotifier::activated, [this] {
        char byte = 0;
        [[maybe_unused]] const auto got = read(g_signal_pipe[0], &byte, 1);
        trace_.Event<"signal">({{"number", static_cast<int>(byte)}});
        session_->EndFromOutside("signal");
    });
}

void LinuxSaverParts::StopEvents() {
    if (window_)
        window_->Detach();
    if (wayland_window_)
        wayland_window_->Detach();
}

void LinuxSaverParts::Withdraw() {
    // The window leaves the screen, and the grabs CloseDown gave back reach the X server, at once.
    if (window_)
        window_->hide();
    if (wayland_window_)
        wayland_window_->Withdraw();
    if (preview_)
        preview_->Hide();
    if (!wayland_)
        x11::FlushX11Requests(qt::AppX11Connection());
}

void LinuxSaverParts::ExitProgram() { std::_Exit(0); }

} // namespace glimmer::linux
