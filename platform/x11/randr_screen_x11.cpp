// XRandR 1.2 translated into display-mode records and screen configurations.
#include "randr_screen_x11.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "common/convert.hpp"
#include "display/mode_guard.hpp"
#include "display/monitors.hpp"

namespace glimmer::x11 {

namespace {

// Everything needed to set one CRTC and the screen size around it.
struct Configuration {
    RRCrtc crtc = 0;
    RRMode mode = 0;
    int x = 0, y = 0;
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;
    int width = 0, height = 0;       // the screen, pixels
    int mm_width = 0, mm_height = 0; // the screen, millimetres

    ScreenArea Screen() const { return {width, height, mm_width, mm_height}; }

    std::string Text() const {
        std::ostringstream out;
        out << "crtc=" << crtc << " mode=" << mode << " x=" << x << " y=" << y
            << " rotation=" << rotation << " outputs=";
        for (std::size_t i = 0; i < outputs.size(); ++i)
            out << (i ? "," : "") << outputs[i];
        out << " size=" << width << 'x' << height << ";mm=" << mm_width << 'x' << mm_height;
        return out.str();
    }

    static std::optional<Configuration> Parse(std::string_view text) {
        Configuration c;
        unsigned long crtc = 0, mode = 0;
        unsigned rotation = 0;
        char outputs[512] = {};
        const std::string s(text);
        if (std::sscanf(s.c_str(),
                        "crtc=%lu mode=%lu x=%d y=%d rotation=%u outputs=%511s size=%dx%d;mm=%dx%d",
                        &crtc, &mode, &c.x, &c.y, &rotation, outputs, &c.width, &c.height,
                        &c.mm_width, &c.mm_height) != 10)
            return std::nullopt;
        c.crtc = crtc;
        c.mode = mode;
        c.rotation = static_cast<Rotation>(rotation);
        std::istringstream list(outputs);
        for (std::string id; std::getline(list, id, ',');)
            c.outputs.push_back(std::stoul(id));
        return c;
    }
};

struct ResourcesDeleter {
    void operator()(XRRScreenResources *r) const { XRRFreeScreenResources(r); }
};
struct OutputDeleter {
    void operator()(XRROutputInfo *o) const { XRRFreeOutputInfo(o); }
};
struct CrtcDeleter {
    void operator()(XRRCrtcInfo *c) const { XRRFreeCrtcInfo(c); }
};
using Resources = std::unique_ptr<XRRScreenResources, ResourcesDeleter>;
using OutputInfo = std::unique_ptr<XRROutputInfo, OutputDeleter>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcDeleter>;

const XRRModeInfo *FindMode(const XRRScreenResources &res, RRMode id) {
    for (int i = 0; i < res.nmode; ++i)
        if (res.modes[i].id == id)
            return &res.modes[i];
    return nullptr;
}

std::int32_t RefreshRate(const XRRModeInfo &m) {
    const double dots = static_cast<double>(m.hTotal) * m.vTotal;
    return dots > 0 ? NearestInt(static_cast<double>(m.dotClock) / dots) : 0;
}

bool Sideways(Rotation r) { return (r & (RR_Rotate_90 | RR_Rotate_270)) != 0; }

// Xlib reports request errors to one process-wide handler; the trap counts them while it lives.
// Only this file's own connection makes Xlib requests (Qt talks to the server through xcb).
class ErrorTrap {
  public:
    explicit ErrorTrap(Display *dpy) : dpy_(dpy) {
        XSync(dpy_, False);
        errors_ = 0;
        previous_ = XSetErrorHandler(&ErrorTrap::Count);
    }
    ~ErrorTrap() {
        XSync(dpy_, False);
        XSetErrorHandler(previous_);
    }
    // Errors of the requests made so far.
    int Errors() {
        XSync(dpy_, False);
        return errors_;
    }

  private:
    static int Count(Display *, XErrorEvent *) {
        ++errors_;
        return 0;
    }
    static inline int errors_ = 0;
    Display *dpy_;
    int (*previous_)(Display *, XErrorEvent *);
};

} // namespace

struct X11RandrScreen::Impl {
    Display *dpy = nullptr;
    int screen = 0;
    ::Window root = 0;
    bool randr = false;

    ~Impl() {
        if (dpy)
            XCloseDisplay(dpy);
    }

    // Brings Xlib's idea of the screen (size and millimetres) up to date with the server.
    void Refresh() {
        if (!randr)
            return;
        XSync(dpy, False);
        XEvent event;
        while (XPending(dpy)) {
            XNextEvent(dpy, &event);
            XRRUpdateConfiguration(&event);
        }
    }

    Resources GetResources() {
        return randr ? Resources(XRRGetScreenResourcesCurrent(dpy, root)) : Resources();
    }

    // The output that drives the screen and its CRTC, or nothing.
    std::optional<std::pair<RROutput, RRCrtc>> SaverOutput(const XRRScreenResources &res) {
        const RROutput primary = XRRGetOutputPrimary(dpy, root);
        std::vector<MonitorCandidate> candidates;
        std::vector<RRCrtc> crtcs;
        for (int i = 0; i < res.noutput; ++i) {
            OutputInfo info(
                XRRGetOutputInfo(dpy, const_cast<XRRScreenResources *>(&res), res.outputs[i]));
            const bool lit = info && info->connection == RR_Connected && info->crtc != 0;
            candidates.push_back({lit, res.outputs[i] == primary});
            crtcs.push_back(lit ? info->crtc : 0);
        }
        const auto chosen = ChooseSaverMonitor(candidates);
        if (!chosen)
            return std::nullopt;
        return std::pair(res.outputs[*chosen], crtcs[*chosen]);
    }

    std::pair<int, int> RootSize() {
        ::Window ignored_root;
        int x, y;
        unsigned width = 0, height = 0, border, depth;
        XGetGeometry(dpy, root, &ignored_root, &x, &y, &width, &height, &border, &depth);
        return {static_cast<int>(width), static_cast<int>(height)};
    }

    std::optional<Configuration> Current(const XRRScreenResources &res) {
        const auto out = SaverOutput(res);
        if (!out)
            return std::nullopt;
        CrtcInfo crtc(XRRGetCrtcInfo(dpy, const_cast<XRRScreenResources *>(&res), out->second));
        if (!crtc || crtc->mode == 0)
            return std::nullopt;
        Refresh();
        Configuration c;
        c.crtc = out->second;
        c.mode = crtc->mode;
        c.x = crtc->x;
        c.y = crtc->y;
        c.rotation = crtc->rotation;
        c.outputs.assign(crtc->outputs, crtc->outputs + crtc->noutput);
        std::tie(c.width, c.height) = RootSize();
        c.mm_width = DisplayWidthMM(dpy, screen);
        c.mm_height = DisplayHeightMM(dpy, screen);
        return c;
    }

    // The configuration that puts `mode` on the saver's CRTC: the screen just holds every lit
    // CRTC, at the present pixel density.
    Configuration WithMode(const XRRScreenResources &res, const Configuration &now,
                           const XRRModeInfo &mode) {
        Configuration c = now;
        c.mode = mode.id;
        if (mode.id == now.mode)
            return c;
        std::vector<MonitorArea> others; // the other lit CRTCs
        for (int i = 0; i < res.ncrtc; ++i) {
            if (res.crtcs[i] == now.crtc)
                continue;
            CrtcInfo other(
                XRRGetCrtcInfo(dpy, const_cast<XRRScreenResources *>(&res), res.crtcs[i]));
            if (!other || other->mode == 0)
                continue;
            others.push_back({other->x, other->y, static_cast<std::int32_t>(other->width),
                              static_cast<std::int32_t>(other->height), false});
        }
        const ScreenArea screen = ScreenForMode(now.Screen(), now.x, now.y, Sideways(now.rotation),
                                                static_cast<std::int32_t>(mode.width),
                                                static_cast<std::int32_t>(mode.height), others);
        c.width = screen.width;
        c.height = screen.height;
        c.mm_width = screen.mm_width;
        c.mm_height = screen.mm_height;
        return c;
    }

    void SetScreen(const ScreenArea &screen) {
        XRRSetScreenSize(dpy, root, screen.width, screen.height, screen.mm_width, screen.mm_height);
    }

    bool Apply(const Configuration &target) {
        Resources res = GetResources();
        if (!res)
            return false;
        const auto before = Current(*res);
        if (!before)
            return false;
        ErrorTrap trap(dpy);
        const ScreenResize resize = PlanScreenResize(before->Screen(), target.Screen());
        if (resize.first)
            SetScreen(*resize.first);
        std::vector<RROutput> outputs = target.outputs;
        const Status status = XRRSetCrtcConfig(dpy, res.get(), target.crtc, CurrentTime, target.x,
                                               target.y, target.mode, target.rotation,
                                               outputs.data(), static_cast<int>(outputs.size()));
        if (status != RRSetConfigSuccess || trap.Errors() > 0) {
            if (resize.first)
                SetScreen(before->Screen());
            return false;
        }
        if (resize.last)
            SetScreen(*resize.last);
        trap.Errors();
        // The server's own account decides: read back what is in force now.
        Resources after_res = GetResources();
        const auto after = after_res ? Current(*after_res) : std::nullopt;
        return after && ConfigurationKey(after->Text()) == ConfigurationKey(target.Text());
    }
};

X11RandrScreen::X11RandrScreen(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11RandrScreen::~X11RandrScreen() = default;

std::unique_ptr<X11RandrScreen> X11RandrScreen::Open() {
    auto impl = std::make_unique<Impl>();
    impl->dpy = XOpenDisplay(nullptr);
    if (!impl->dpy)
        return nullptr;
    impl->screen = DefaultScreen(impl->dpy);
    impl->root = RootWindow(impl->dpy, impl->screen);
    int event_base, error_base, major = 0, minor = 0;
    impl->randr = XRRQueryExtension(impl->dpy, &event_base, &error_base) &&
                  XRRQueryVersion(impl->dpy, &major, &minor) &&
                  (major > 1 || (major == 1 && minor >= 2));
    if (impl->randr)
        XRRSelectInput(impl->dpy, impl->root, RRScreenChangeNotifyMask);
    return std::unique_ptr<X11RandrScreen>(new X11RandrScreen(std::move(impl)));
}

std::vector<DisplayModeRecord> X11RandrScreen::Modes() {
    Impl &d = *impl_;
    const std::int32_t depth = DefaultDepth(d.dpy, d.screen);
    std::vector<DisplayModeRecord> modes;
    Resources res = d.GetResources();
    const auto now = res ? d.Current(*res) : std::nullopt;
    if (!now) {
        const auto [width, height] = d.RootSize();
        modes.push_back({width, height, depth, 0, std::string()});
        return modes;
    }
    OutputInfo output(XRRGetOutputInfo(d.dpy, res.get(), d.SaverOutput(*res)->first));
    for (int i = 0; output && i < output->nmode; ++i) {
        const XRRModeInfo *m = FindMode(*res, output->modes[i]);
        if (!m)
            continue;
        modes.push_back({static_cast<std::int32_t>(m->width), static_cast<std::int32_t>(m->height),
                         depth, RefreshRate(*m), d.WithMode(*res, *now, *m).Text()});
    }
    return modes;
}

ScreenSettings X11RandrScreen::Current() {
    Impl &d = *impl_;
    const std::int32_t depth = DefaultDepth(d.dpy, d.screen);
    Resources res = d.GetResources();
    const auto now = res ? d.Current(*res) : std::nullopt;
    if (!now) {
        const auto [width, height] = d.RootSize();
        return {width, height, depth, 0};
    }
    const XRRModeInfo *m = FindMode(*res, now->mode);
    if (!m)
        return {};
    return {static_cast<std::int32_t>(m->width), static_cast<std::int32_t>(m->height), depth,
            RefreshRate(*m)};
}

std::optional<std::string> X11RandrScreen::CurrentConfiguration() {
    Resources res = impl_->GetResources();
    const auto now = res ? impl_->Current(*res) : std::nullopt;
    if (!now)
        return std::nullopt;
    return now->Text();
}

bool X11RandrScreen::Apply(std::string_view configuration) {
    const auto target = Configuration::Parse(configuration);
    return target && impl_->Apply(*target);
}

} // namespace glimmer::x11
