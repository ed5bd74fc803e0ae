// The window shell: one window hosting the system web view. Each platform implements it in one
// backend file (shell_gtk.cpp: GTK 3 + WebKitGTK) that holds platform glue only.
//
// The backend's contract; it only moves bytes, and every decision is a hook's:
//  - It opens one window from `context`, registers `web.scheme` as a secure scheme and loads
//    `web.start_url`. Each request of that scheme goes to `hooks.content` with its full URL; the
//    answer's bytes, media type and headers go back unchanged, and no answer fails the request.
//  - Every navigation asks `hooks.navigation`: load it or refuse it. WebKit's downloads are
//    cancelled before they write anything: the page hands its files over the bridge, and the
//    program asks where they go through WindowControl::choose_save_path.
//  - For every new view it asks `hooks.relay_script` for the relay and injects it at document
//    start into the isolated world `web.bridge_world` of the top frame of pages matching
//    `web.page_pattern`, and nowhere else. Each POST request of `web.scheme` from the current view
//    goes to `hooks.message` as a web::BridgeRequest: the view's page, the request's URL, its
//    Referer header and its body's message (CallBody: filler after it is skipped, never kept),
//    read as bytes into a buffer that is wiped after the call; the text that the hook hands its
//    reply begins the response body, from a buffer wiped once the view lets go of it; the body
//    may go on with filler after the length that the header web::kAnswerLengthHeader gives. Where
//    the backend has a way to hand the page bytes of its own (GTK: a web process extension,
//    page_answers_gtk.h), the request says so (takes_whole_answers), and an answer of at least
//    web::kWholeAnswerMinSize goes to the page whole, as the "lockwren-reply" event that the relay
//    would have sent, from bytes wiped once handed over; the response is then
//    web::kAnsweredBeside, or the answer itself when it could not be handed over at all, and a
//    page that cannot take what was handed over answers the call with an error. No call or
//    answer becomes a script string in this process. A POST from any other view fails,
//    and so does one whose reply is nothing (its page is gone). Requests arrive on the main
//    thread, one at a time; the reply may come later, on the main thread too, and requests go on
//    arriving meanwhile.
//  - Once the window exists and its view has drawn the start page's first frame (or that page's
//    load has ended, and at the latest two seconds after the window), and always before the first
//    message, it calls `hooks.setup` with what the program may ask of the window from then on
//    (WindowControl).
//  - Text that the page copies or selects is guarded: taken over, marked as a secret for
//    clipboard managers and cleared after `clipboard_clear_seconds()`, asked at each copy
//    (clipboard_guard_gtk.h).
//  - The page may not read the clipboard, has no developer tools, reaches no network (not even
//    loopback: no_network_gtk.h), and keeps its storage in `web.data_dir`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "web/app_page.h"
#include "web/bridge_endpoint.h"
#include "web/content_serving.h"

namespace lockwren::platform {

struct PackageInfo {
  std::string product_name;
  std::string version;
  std::string description;
  std::string identifier;
};

struct WindowSettings {
  std::string label;
  std::string title;
  int width = 0;  // inner size in logical pixels; also the minimum
  int height = 0;
};

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct WebSettings {
  std::string scheme;
  std::string start_url;
  std::string page_pattern;
  std::string bridge_world;
  std::filesystem::path data_dir;
  std::filesystem::path cache_dir;
};

// One entry of the window's menu. `accelerator` in GTK's notation ("<Control>q"), empty for none.
struct MenuEntry {
  enum class Action { about, full_screen, close_window, quit, separator };
  Action action = Action::separator;
  std::string label;
  std::string accelerator;
};

struct Menu {
  std::string tooltip;
  std::vector<MenuEntry> entries;
};

struct AppContext {
  PackageInfo package;
  WindowSettings main_window;
  Icon default_icon;
  WebSettings web;
  Menu menu;
  std::function<unsigned()> clipboard_clear_seconds = [] { return 30u; };
};

// Where the person chose to save a file.
struct SaveChoice {
  enum class How { chosen, cancelled, failed };
  How how = How::cancelled;
  std::filesystem::path path;  // when chosen
  std::string reason;          // why it failed
};

// What platform-neutral code may ask of the running window, on the main thread.
struct WindowControl {
  // Clears the clipboard and the primary selection where this program still holds them.
  std::function<void()> clear_selections;
  // Once the message being answered has had its answer, loads the start page in a new view with
  // a web process of its own and destroys the old view, whose process ends and gives its memory
  // back to the system.
  std::function<void()> restart_page;
  // Runs `work` on a thread of its own, then `then` on the main thread; the window goes on
  // meanwhile. When the window has closed, the program waits for the work still running before it
  // ends, and `then` is dropped.
  web::RunApart run_apart;
  // Brings the window to the front (for a browser's 解锁).
  std::function<void()> present;
  // Runs `step` on the main thread, soon; may be called from any thread. Once the window has
  // closed, a step not yet taken is dropped.
  std::function<void(std::function<void()> step)> post;
  // Asks the person where to save the file `name` in the platform's save dialog, modal to the
  // window, and answers later, from the event loop.
  std::function<void(const std::string& name, std::function<void(const SaveChoice&)> answer)>
      choose_save_path;
  // Runs `script` in the main world of the current view's page.
  std::function<void(const std::string& script)> tell_page;
};

// The application's name on the session bus, as a start finds it.
struct BusName {
  bool held_elsewhere = false;  // another connection owns it
  std::optional<long> owner;    // that owner's process id, when the bus tells it
};

// What a start does once it knows whether another program runs.
enum class InstanceAction {
  start,
  show_running_and_end,  // ask the name's owner to show its window, then end with status 0
  end,                   // end with status 0
};

struct Hooks {
  // Before any window: decides what this start does. `ask_bus` registers a stand-in under the
  // application's name on the session bus and says how it found the name; it waits on the bus, so
  // the hook asks it only when it needs to (another start runs).
  std::function<InstanceAction(const std::function<BusName()>& ask_bus)> instance;
  // A start that goes on takes the name once its window is up and `setup` has run, on a thread of
  // its own; this is told on the main thread how it found the name then.
  std::function<void(const BusName& bus)> bus_name;
  std::function<void(const WindowControl& window)> setup;
  // The relay for a new view; a view's relay is asked for before its page loads.
  std::function<std::string()> relay_script;
  std::function<void(const web::BridgeRequest& request, web::Reply reply)> message;
  std::function<std::optional<ContentResponse>(std::string_view url)> content;
  std::function<web::Navigation(std::string_view url, bool new_window)> navigation;
};

// The shell could not start (no display, no web view).
class ShellError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs the application until the user closes the window or quits. Returns the exit status.
int run_application(const AppContext& context, const Hooks& hooks);

}  // namespace lockwren::platform
