// Tells when a program's first screen is painted, the same way for every program: on the X display
// in DISPLAY it waits for the first top-level window of at least 300 × 200 pixels to be mapped,
// then follows the window's X damage events, and after each one reads the pixels of the window's
// middle (half its width and height, where a first screen's form is; a menu bar is not). The
// first screen counts as painted at the first damage event after which less than 97 % of that
// middle is one colour (an empty window or a page's bare background is one colour).
//
//   lockwren-paint-watch [TIMEOUT_SECONDS]
//
// Prints "ready" once it listens (start the program after that), then "painted NS" with the time
// on CLOCK_MONOTONIC in nanoseconds (the clock of Node's process.hrtime), or "timeout".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

namespace {

constexpr int kMinWidth = 300;
constexpr int kMinHeight = 200;
constexpr double kMaxOneColourShare = 0.97;

std::int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Whether the window's middle shows more than one colour over most of it; every fourth pixel of
// every fourth row is enough to tell.
bool shows_content(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  const int width = attributes.width / 2;
  const int height = attributes.height / 2;
  XImage* image =
      XGetImage(display, window, attributes.width / 4, attributes.height / 4,
                static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  std::unordered_map<unsigned long, int> counts;
  int samples = 0;
  int most = 0;
  for (int y = 0; y < height; y += 4) {
    for (int x = 0; x < width; x += 4) {
      const int count = ++counts[XGetPixel(image, x, y)];
      if (count > most) most = count;
      ++samples;
    }
  }
  XDestroyImage(image);
  return samples > 0 && static_cast<double>(most) / samples < kMaxOneColourShare;
}

// Ignores errors about windows that went away between an event and a request about them.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  const int timeout_seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  Display* display = XOpenDisplay(nullptr);
  int damage_event = 0;
  int damage_error = 0;
  if (display == nullptr || !XDamageQueryExtension(display, &damage_event, &damage_error)) {
    std::fprintf(stderr, "lockwren-paint-watch: no X display with the DAMAGE extension\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  const std::int64_t deadline = monotonic_ns() + std::int64_t{timeout_seconds} * 1'000'000'000;
  Window watched = 0;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  while (monotonic_ns() < deadline) {
    if (XPending(display) == 0) {
      poll(&connection, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    const std::int64_t received = monotonic_ns();
    if (watched == 0 && event.type == MapNotify) {
      XWindowAttributes attributes{};
      const Window window = event.xmap.window;
      if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width < kMinWidth ||
          attributes.height < kMinHeight) {
        continue;
      }
      watched = window;
      XDamageCreate(display, watched, XDamageReportNonEmpty);
      XSync(display, False);
      // It may have been drawn before the damage was followed.
      if (shows_content(display, watched)) {
        std::printf("painted %lld\n", static_cast<long long>(received));
        return 0;
      }
    } else if (watched != 0 && event.type == damage_event + XDamageNotify) {
      const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
      XDamageSubtract(display, damage->damage, None, None);
      if (shows_content(display, watched)) {
        std::printf("painted %lld\n", static_cast<long long>(received));
        return 0;
      }
    }
  }
  std::printf("timeout\n");
  return 1;
}
