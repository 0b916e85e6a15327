// Measures tap to paint on an X display: a real click (XTest) at one point, and the time until the
// screen shows a change in a watched rectangle, the frame in which the new number appears.
//
//   tap_probe X Y RX RY RW RH [TIMEOUT_MS]
//
// X, Y: where to click; RX, RY, RW, RH: the rectangle to watch, all in root-window pixels. The pointer
// is moved to the click point first and the rectangle must hold still before the click, so hover
// effects and a running animation are not taken for the answer. Prints the milliseconds from the
// press to the first changed frame; exits 1 with a message when nothing changes in time, 2 on bad
// arguments or a missing X extension.
//
// XDamage on the root window wakes the probe as soon as anything on the screen is drawn, so it need
// not spin; each wake compares the rectangle with the picture taken before the click. A short poll
// interval covers damage that a server might report late.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Rect {
    int x, y, width, height;
};

struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

// The rectangle's pixels as the server holds them. Compared byte for byte: a change in the unused pad
// byte of a 32-bit pixel would be a false alarm, but no drawing on these servers ever sets it.
std::vector<char> grab(Display* display, Window root, const Rect& rect)
{
    ImagePtr image(XGetImage(display,
                             root,
                             rect.x,
                             rect.y,
                             static_cast<unsigned>(rect.width),
                             static_cast<unsigned>(rect.height),
                             AllPlanes,
                             ZPixmap));
    if (!image)
        return {};
    const std::size_t size = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(rect.height);
    return std::vector<char>(image->data, image->data + size);
}

std::optional<int> parse_int(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < -100000 || value > 100000)
        return std::nullopt;
    return static_cast<int>(value);
}

// Takes pending damage off the queue and off the server's record, so the next wake is new drawing.
void drain(Display* display, Damage damage)
{
    XDamageSubtract(display, damage, None, None);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: %s X Y RX RY RW RH [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    int values[7] = {0, 0, 0, 0, 0, 0, 2000};
    for (int i = 1; i < argc; ++i) {
        const auto value = parse_int(argv[i]);
        if (!value) {
            std::fprintf(stderr, "tap_probe: `%s` is not a whole number\n", argv[i]);
            return 2;
        }
        values[i - 1] = *value;
    }
    const int click_x = values[0], click_y = values[1];
    const Rect rect{values[2], values[3], values[4], values[5]};
    const auto timeout = std::chrono::milliseconds(values[6]);
    if (rect.width <= 0 || rect.height <= 0 || values[6] <= 0) {
        std::fprintf(stderr, "tap_probe: the rectangle and the time limit must not be empty\n");
        return 2;
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "tap_probe: cannot open the display `%s`\n", XDisplayName(nullptr));
        return 2;
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "tap_probe: the display has no XTest extension\n");
        return 2;
    }
    int damage_event = 0, damage_error = 0;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
        std::fprintf(stderr, "tap_probe: the display has no DAMAGE extension\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > screen_width || rect.y + rect.height > screen_height) {
        std::fprintf(
            stderr, "tap_probe: the rectangle does not lie on the %dx%d screen\n", screen_width, screen_height);
        return 2;
    }
    const Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);

    // The pointer arrives first; then the rectangle must show the same picture twice, 100 ms apart,
    // which also lets an animation still running (and any hover effect) end before the click.
    XTestFakeMotionEvent(display, -1, click_x, click_y, CurrentTime);
    XSync(display, False);
    std::vector<char> before = grab(display, root, rect);
    const auto settle_deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<char> again = grab(display, root, rect);
        if (!again.empty() && again == before)
            break;
        before = std::move(again);
        if (Clock::now() > settle_deadline) {
            std::fprintf(stderr, "tap_probe: the watched rectangle never held still before the click\n");
            return 1;
        }
    }
    drain(display, damage);

    const auto pressed = Clock::now();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);

    const int fd = ConnectionNumber(display);
    for (;;) {
        pollfd wake{fd, POLLIN, 0};
        poll(&wake, 1, 2); // woken by damage, or at the latest after 2 ms
        drain(display, damage);
        const auto seen = Clock::now();
        if (grab(display, root, rect) != before) {
            const double ms = std::chrono::duration<double, std::milli>(seen - pressed).count();
            std::printf("%.3f\n", ms);
            break;
        }
        if (seen - pressed > timeout) {
            std::fprintf(stderr, "tap_probe: nothing changed in the watched rectangle within %d ms\n", values[6]);
            XDamageDestroy(display, damage);
            XCloseDisplay(display);
            return 1;
        }
    }
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    return 0;
}
