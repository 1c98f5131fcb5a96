// A small X11 client for the integration tests: checks grabs, holds them as a screen locker or a
// menu does, hosts a window, counts children, asks a window to close as a window manager's close
// button does.
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Runs one X11 action named by the first argument and reports through standard output and the exit
// code. The short actions query or send once and leave; "hold" and "host" keep a window open until
// SIGTERM sets g_stop. Those two print and flush a line when ready, so that a test can wait for it
// before going on.
volatile std::sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }
// Xlib's default handler ends the process on a protocol error. With this one a bad window id shows
// up as a failed return value instead.
int IgnoreErrors(Display *, XErrorEvent *) { return 0; }

int Usage() {
    std::fprintf(stderr, "usage: x11_probe grab | hold keyboard|pointer|both | host WIDTH HEIGHT | "
                         "children WINDOW | close WINDOW\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2)
        return Usage();
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11_probe: no display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(display);
    if (!std::strcmp(argv[1], "grab")) {
        // "taken" while another client holds the keyboard or the pointer.
        const int keyboard =
            XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        // Tried even when the keyboard grab failed; the ungrabs below release only what this
        // client really holds.
        const int pointer = XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync,
                                         None, None, CurrentTime);
        std::printf("%s\n", keyboard == GrabSuccess && pointer == GrabSuccess ? "free" : "taken");
        XUngrabKeyboard(display, CurrentTime);
        XUngrabPointer(display, CurrentTime);
        XCloseDisplay(display);
        return 0;
    }
    if (!std::strcmp(argv[1], "hold") && argc == 3) {
        // Holds the grabs on a window of its own until SIGTERM; prints "held" once it has them.
        const bool keyboard = std::strcmp(argv[2], "pointer") != 0;
        // Each flag is ruled out only by the other device's name, so "both" sets the two of them.
        const bool pointer = std::strcmp(argv[2], "keyboard") != 0;
        const Window window = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0,
                                                  BlackPixel(display, 0), BlackPixel(display, 0));
        XStoreName(display, window, "Grab holder");
        XMapWindow(display, window);
        XSync(display, False);
        bool held = false;
        // A grab fails until the window is viewable, and a window manager may map it late. 100
        // tries 20 ms apart wait about two seconds. If only the keyboard was obtained, the next
        // try grabs it again, which succeeds for the same client.
        for (int tries = 0; tries < 100 && !held; ++tries) {
            held =
                (!keyboard || XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync,
                                            CurrentTime) == GrabSuccess) &&
                (!pointer || XGrabPointer(display, window, False, ButtonPressMask, GrabModeAsync,
                                          GrabModeAsync, None, None, CurrentTime) == GrabSuccess);
            if (!held)
                usleep(20000);
        }
        if (!held) {
            std::fprintf(stderr, "x11_probe: could not take the grabs\n");
            return 1;
        }
        std::printf("held\n");
        std::fflush(stdout);
        std::signal(SIGTERM, Stop);
        // pause returns after a signal handler has run, and the loop then tests the flag.
        while (!g_stop)
            pause();
        XCloseDisplay(display);
        return 0;
    }
    if (!std::strcmp(argv[1], "host") && argc == 4) {
        const Window window =
            XCreateSimpleWindow(display, root, 10, 10, std::atoi(argv[2]), std::atoi(argv[3]), 0,
                                BlackPixel(display, 0), WhitePixel(display, 0));
        XStoreName(display, window, "Preview host");
        XMapWindow(display, window);
        XSync(display, False);
        // Printed in decimal; "children" and "close" parse with base 0 and so take this form as
        // well as 0x hexadecimal.
        std::printf("%lu\n", window);
        std::fflush(stdout);
        std::signal(SIGTERM, Stop);
        while (!g_stop)
            pause();
        XDestroyWindow(display, window);
        XCloseDisplay(display);
        return 0;
    }
    if (!std::strcmp(argv[1], "children") && argc == 3) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // A failed query prints 0, the same as a window without children.
        if (!XQueryTree(display, std::strtoul(argv[2], nullptr, 0), &r, &parent, &children, &count))
            count = 0;
        std::printf("%u\n", count);
        if (children)
            XFree(children);
        XCloseDisplay(display);
        return 0;
    }
    if (!std::strcmp(argv[1], "close") && argc == 3) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = std::strtoul(argv[2], nullptr, 0);
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window. The status covers only Xlib's encoding of the event, not what the receiver does
        // with it.
        const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
        XSync(display, False);
        XCloseDisplay(display);
        return sent ? 0 : 1;
    }
    return Usage();
}
