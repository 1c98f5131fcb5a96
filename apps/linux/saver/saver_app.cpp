// The saver program on Linux.
#include "saver_app.hpp"

#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "common/paths.hpp"
#include "display/saver_display_modes.hpp"
#include "display_modes_x11.hpp"
#include "fonts_qt.hpp"
#include "keyboard_x11.hpp"
#include "setup_dialog_qt.hpp"
#include "sound_player_fluidsynth.hpp"
#include "startup/daemon_programs.hpp"
#include "text_file_posix.hpp"
#include "window_system_qt.hpp"
#include "windows_x11.hpp"
#include "x11_connection_qt.hpp"

namespace glimmer::linux_saver {

namespace {

int g_signal_pipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signal_number) {
    const char byte = static_cast<char>(signal_number);
    [[maybe_unused]] const auto written = write(g_signal_pipe[1], &byte, 1);
}

QImage BuiltinPicture(const char *name) { return QImage(QString(":/resources/") + name); }

// XScreenSaver's defaults, which a settings file it has not yet written starts from.
constexpr const char *kDaemonDefaults = "/etc/X11/app-defaults/XScreenSaver";
// Far more than the daemon's own file (about 10 KB) ever holds.
constexpr std::size_t kMostDaemonFile = 1 << 20;

std::string HomeFolder() {
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd *user = getpwuid(getuid()); user && user->pw_dir)
        return user->pw_dir;
    return {};
}

} // namespace

SaverApp::SaverApp(int &argc, char **argv, const Trace &trace, const StartRequest &,
                   const ModeRules &rules, bool wayland)
    : argc_(argc), argv_(argv), trace_(trace), rules_(rules), wayland_(wayland), store_(trace),
      random_(FastRandom::FreshSeed()) {}

SaverApp::~SaverApp() = default;

void SaverApp::EnsureApplication() {
    if (app_)
        return;
    if (wayland_) {
        // The saver's surfaces are the Wayland layer's own: Qt only draws into images and runs the
        // timers, and touches no window system.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        trace_.Event("session.platform", {{"platform", "wayland-client"}, {"wayland", true}});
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

int SaverApp::Exec() { return app_ ? QApplication::exec() : 0; }

// In the system's own bytes throughout: a folder's name need not be valid UTF-8, and a QString
// would turn such bytes into U+FFFD, naming another folder.
std::string SaverApp::DataFolder() {
    namespace fs = std::filesystem;
    std::optional<std::string> named;
    if (const char *value = std::getenv("GLIMMERFALL_DATA_DIR"))
        named = value;
    std::error_code error;
    fs::path program_folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error || program_folder.empty())
        program_folder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    const std::string candidates[] = {
        (program_folder / "../share/glimmerfall").native(),
        GLIMMERFALL_INSTALLED_DATA_DIR,
    };
    std::string folder = fs::path(ChooseDataFolder(named, candidates,
                                                   [](const std::string &candidate) {
                                                       std::error_code unused;
                                                       return fs::is_directory(candidate, unused);
                                                   }))
                             .lexically_normal()
                             .native();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool SaverApp::DisplayPropertiesOpen() {
    // No X11 window of a Wayland session's saver is asked about: X11 is not used there at all.
    return !wayland_ && x11::TopLevelWindowTitled("Display Properties");
}

bool SaverApp::OtherInstanceRunning() {
    if (!instance_lock_)
        instance_lock_.emplace();
    return instance_lock_->OtherInstanceRunning();
}

void SaverApp::LoadSaverWindow() {
    // A run that died with its supervisor may have left the screen in its mode: put the user's
    // back before anything measures the screen. Never under another copy that runs now.
    if (rules_.switch_display && !OtherInstanceRunning())
        x11::RepairLeftMode(trace_);
    EnsureApplication();
    CreateSaverWindow();
    Dispatch([](SaverWindow &s) { s.Load(); });
}

void SaverApp::Dispatch(const std::function<void(SaverWindow &)> &call) {
    if (wayland_window_)
        wayland_window_->Dispatch(call);
    else if (window_)
        window_->Dispatch(call);
}

bool SaverApp::LoadSaverWindowIn(std::int32_t host) {
    EnsureApplication();
    if (host != 0) {
        host_watch_ = std::make_unique<x11::X11WindowWatch>(static_cast<unsigned long>(host));
        if (!host_watch_->Watching())
            return false;
    }
    CreateSaverWindow();
    if (host != 0) {
        host_.reset(QWindow::fromWinId(static_cast<WId>(host)));
        window_->EmbedIn(host_.get(), *host_watch_->CurrentSize());
        FollowHost();
    }
    window_->Dispatch([](SaverWindow &s) { s.Load(); });
    trace_.Event("saver.placed",
                 {{"host", host}, {"width", window_->width()}, {"height", window_->height()}});
    return true;
}

void SaverApp::FollowHost() {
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

void SaverApp::CreateSaverWindow() {
    if (wayland_) {
        wayland_window_ = wayland::WaylandSaverWindow::Create(
            [] { return BuiltinPicture("start.bmp"); }, rules_, trace_);
        if (!wayland_window_) {
            std::fprintf(stderr, "Glimmerfall could not cover the screen: the Wayland compositor "
                                 "named by WAYLAND_DISPLAY did not let it.\n");
            std::fflush(stderr);
            std::_Exit(1);
        }
        trace_.Event("display.fixed", {{"reason", "wayland"}, {"fit", "cover"}});
        grab_ = wayland_window_.get();
        CreateSaverCore(*wayland_window_, *wayland_window_);
        wayland_window_->Attach(saver_.get(), [this] { EndNow(); });
        return;
    }
    window_ =
        std::make_unique<qt::QtSaverWindow>([] { return BuiltinPicture("start.bmp"); }, rules_);
    if (rules_.cover_other_monitors) {
        covers_ = std::make_unique<qt::QtMonitorCovers>(*window_, trace_);
        if (covers_->SaverScreen())
            window_->setScreen(covers_->SaverScreen());
    }
    // Keys act on their release, so a held key must not send one with every repeat.
    trace_.Event("saver.keyboard",
                 {{"held_keys_as_presses", x11::SendHeldKeysAsPresses(qt::AppX11Connection())}});
    boxes_.SetOwner(nullptr);
    // Grabs that another client keeps would leave a full-screen window that no input reaches.
    x11_grab_ = std::make_unique<qt::QtGrabFlag>(*window_, trace_, [this] {
        window_->Dispatch([](SaverWindow &s) { s.OnClosedFromOutside("no-input"); });
        EndNow();
    });
    grab_ = x11_grab_.get();
    CreateSaverCore(*window_, *window_);
    window_->Attach(saver_.get(), [this] { EndNow(); });
}

void SaverApp::CreateSaverCore(Window &window, SaverView &view) {
    auto tick = [this](void (SaverWindow::*handler)()) {
        return [this, handler] { Dispatch([handler](SaverWindow &s) { (s.*handler)(); }); };
    };
    for (std::size_t i = 0; i < kSaverTimerCount; ++i)
        timers_[i] =
            std::make_unique<qt::QtTimer>(kSaverTimers[i].period_ms, tick(kSaverTimers[i].handler));
    // The sound player loads its SoundFont once, here, before the window shows; a run without
    // music opens no audio output at all.
    if (rules_.daemon_music && rules_.music) {
        music_lock_ = std::make_unique<posix::PosixMusicLock>();
        if (!music_lock_->Held())
            trace_.Event("music.silenced", {{"cause", "other-saver"}});
    }
    if (RunPlaysSongs(rules_.music, rules_.daemon_music, music_lock_ && music_lock_->Held()))
        player_ = std::make_unique<fluid::FluidSoundPlayer>(trace_);
    else
        player_ = std::make_unique<NoSoundPlayer>();
    SoundPlayer *sound = player_.get();
    if (rules_.daemon_music) {
        daemon_status_ = std::make_unique<x11::X11DaemonStatus>();
        sound_gate_ = std::make_unique<DaemonSoundGate>(
            *player_, [this] { return daemon_status_->ScreenLocked(); }, trace_);
        sound = sound_gate_.get();
    }
    if (rules_.switch_display) {
        display_port_ = std::make_unique<x11::X11DisplayModes>(mode_reporter_);
        display_ = std::make_unique<SaverDisplayModes>(*display_port_, boxes_, trace_);
    }
    const SaverPorts ports{window,      view,           *timers_[0], *timers_[1], *timers_[2],
                           *timers_[3], store_,         random_,     clock_,      *sound,
                           *grab_,      display_.get(), trace_};
    saver_ = std::make_unique<SaverWindow>(ports, DataFolder(), rules_);
}

void SaverApp::PlaceSaverFullScreen(std::int32_t) {
    if (wayland_window_) {
        // The surfaces lie on the compositor's overlay layer (or full screen) from the start.
        trace_.Event("saver.placed", {{"width", wayland_window_->ClientSize().width},
                                      {"height", wayland_window_->ClientSize().height}});
        return;
    }
    // X11 has no host for a full-screen run; the window goes straight above everything else.
    window_->CoverScreen();
    window_->raise();
    window_->activateWindow();
    trace_.Event("saver.placed", {{"width", window_->ClientSize().width},
                                  {"height", window_->ClientSize().height}});
}

void SaverApp::SetScreenSaverRunning(bool running) { grab_->SetRunning(running); }

bool SaverApp::ShowPreview(std::int32_t host) {
    EnsureApplication();
    const auto host_size = x11::X11WindowSize(static_cast<unsigned long>(host));
    if (!host_size) {
        trace_.Event("preview.nohost", {{"host", host}});
        return false;
    }
    preview_ = std::make_unique<QWidget>();
    preview_->setWindowTitle("Preview");
    auto *picture = new QLabel(preview_.get());
    picture->setPixmap(QPixmap::fromImage(BuiltinPicture("preview.bmp")));
    picture->setGeometry(0, 0, 153, 115);
    preview_->winId(); // a native window, to put inside the host
    preview_->windowHandle()->setParent(QWindow::fromWinId(static_cast<WId>(host)));
    preview_->setGeometry(0, 0, host_size->width, host_size->height);
    preview_->show();
    trace_.Event("preview.shown",
                 {{"host", host}, {"width", host_size->width}, {"height", host_size->height}});
    // The preview lives as long as its host: follow its size, and end when it is gone.
    preview_watch_.setInterval(500);
    QObject::connect(&preview_watch_, &QTimer::timeout, [this, host] {
        const auto size = x11::X11WindowSize(static_cast<unsigned long>(host));
        if (!size) {
            trace_.Event("preview.end", {{"cause", "host-gone"}});
            EndNow();
        }
        if (preview_->size() != QSize(size->width, size->height))
            preview_->resize(size->width, size->height);
    });
    preview_watch_.start();
    return true;
}

void SaverApp::RunSetupDialog() {
    EnsureApplication();
    qt::RunSetupDialog(store_, boxes_, shell_open_, trace_);
}

void SaverApp::ShowPasswordDialog() {
    boxes_.SetOwner(window_.get());
    boxes_.Show("Glimmerfall has no password of its own on Linux. To keep others out while you "
                "are away, lock the screen with your desktop's screen locker.",
                "Glimmerfall", MessageIcon::Information, MessageButtons::Ok);
}

void SaverApp::Print(std::string_view text, bool complaint) {
    std::FILE *stream = complaint ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

bool SaverApp::AddToDaemonPrograms() {
    const auto fail = [this](const std::string &what) {
        Print("glimmerfall: " + what + "\n", true);
        trace_.Event("daemon.programs", {{"ok", false}, {"why", what}});
        return false;
    };
    const std::string home = HomeFolder();
    if (home.empty())
        return fail("no home folder (HOME is not set)");
    const std::string named = home + "/.xscreensaver";
    const std::optional<std::string> path = posix::ResolvedPath(named);
    if (!path)
        return fail(named + " is a link that leads nowhere");
    std::string why;
    const std::optional<std::string> old = posix::ReadTextFile(*path, kMostDaemonFile, why);
    if (!old && !why.empty())
        return fail("cannot read " + *path + ": " + why);
    std::string defaults;
    if (!old) {
        const auto read = posix::ReadTextFile(kDaemonDefaults, kMostDaemonFile, why);
        if (!read)
            return fail(std::string("cannot read XScreenSaver's defaults in ") + kDaemonDefaults +
                        (why.empty() ? ": is XScreenSaver installed?" : ": " + why));
        defaults = *read;
    }
    const DaemonFileEdit edit = glimmer::AddToDaemonPrograms(old, defaults);
    if (!edit.changed) {
        Print("Glimmerfall is in the programs of " + *path + " already.\n", false);
        trace_.Event("daemon.programs", {{"ok", true}, {"changed", false}});
        return true;
    }
    mode_t mode = 0644;
    std::string backup;
    if (old) {
        struct stat info {};
        if (::stat(path->c_str(), &info) == 0)
            mode = info.st_mode & 07777;
        // The old text is safe on the disk before the file is replaced.
        backup = *path + ".bak";
        if (!posix::ReplaceTextFile(backup, *old, mode, why))
            return fail("cannot keep a copy of " + *path + " as " + backup + ": " + why);
    }
    if (!posix::ReplaceTextFile(*path, edit.text, mode, why))
        return fail("cannot write " + *path + ": " + why);
    Print("Added Glimmerfall to the programs of " + *path +
              (backup.empty() ? std::string(".") : " (the old file is kept as " + backup + ").") +
              "\nChoose it in xscreensaver-settings.\n",
          false);
    trace_.Event("daemon.programs", {{"ok", true}, {"changed", true}, {"created", !old}});
    return true;
}

void SaverApp::WatchTerminationSignals() {
    if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &action, nullptr);
    if (rules_.switch_display || rules_.take_input) {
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
        trace_.Event("signal", {{"number", static_cast<int>(byte)}});
        if (saver_)
            Dispatch([](SaverWindow &s) { s.OnClosedFromOutside("signal"); });
        EndNow();
    });
}

void SaverApp::EndNow() {
    // The program ends here, and nothing of the saver may run once it has begun giving things
    // back: no event is handled from now on, and no tick or input reaches the saver, so none can
    // meet the sound player after it is gone.
    if (window_)
        window_->Detach();
    if (wayland_window_)
        wayland_window_->Detach();
    for (const auto &timer : timers_)
        if (timer)
            timer->SetEnabled(false);
    preview_watch_.stop();
    // The grabs go back through the flag (CloseDown cleared it already), and the window leaves
    // the screen; both reach the X server at once, before the sound player takes its time to stop.
    if (grab_)
        grab_->SetRunning(false);
    if (window_)
        window_->hide();
    if (wayland_window_)
        wayland_window_->Withdraw();
    if (preview_)
        preview_->hide();
    if (!wayland_)
        x11::FlushX11Requests(qt::AppX11Connection());
    sound_gate_.reset();
    player_.reset(); // stops the song and closes the audio output
    std::_Exit(0);
}

} // namespace glimmer::linux_saver
