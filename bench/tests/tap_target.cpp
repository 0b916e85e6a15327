// A stand-in for a program under the tap probe, with a known answer time: a white window that, once
// pressed, waits the given number of milliseconds and then paints a black square in its middle.
//
//   tap_target X Y DELAY_MS
//
// The window is 400 x 300 at (X, Y), placed there without the window manager's help (override
// redirect), so the test knows where it is. Prints "ready" once the window is on the screen.

#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s X Y DELAY_MS\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]), delay_ms = std::atoi(argv[3]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "tap_target: cannot open the display\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.event_mask = ExposureMask | ButtonPressMask;
    const Window window = XCreateWindow(display,
                                        DefaultRootWindow(display),
                                        x,
                                        y,
                                        400,
                                        300,
                                        0,
                                        CopyFromParent,
                                        InputOutput,
                                        CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel | CWEventMask,
                                        &attributes);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, BlackPixel(display, screen));
    XMapRaised(display, window);

    bool announced = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && !announced) {
            announced = true;
            std::printf("ready\n");
            std::fflush(stdout);
        } else if (event.type == ButtonPress) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            XFillRectangle(display, window, gc, 150, 100, 100, 100);
            XFlush(display);
        }
    }
}
