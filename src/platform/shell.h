// The window shell: one window hosting the system web view. Each platform implements it in one
// backend file (shell_gtk.cpp: GTK 3 + WebKitGTK) that holds platform glue only.
//
// The backend's contract; it only moves bytes, and every decision is a hook's:
//  - It opens one window from `context`, registers `web.scheme` as a secure scheme and loads
//    `web.start_url`. Each request of that scheme goes to `hooks.content` with its full URL; the
//    answer's bytes, media type and headers go back unchanged, and no answer fails the request.
//  - Every navigation asks `hooks.navigation`: load it, refuse it, or save it as a download.
//  - It injects `web.relay_script` at document start into the isolated world `web.bridge_world`
//    of the top frame of pages matching `web.page_pattern`, with the message handler
//    `web.bridge_handler` there and nowhere else. Each message (a string; anything else counts as
//    the empty text) goes, with the URL of the view's page, to `hooks.message`, whose text is the
//    reply. Messages arrive on the main thread, one at a time.
//  - Once the event loop runs and the window exists it calls `hooks.setup`, before any message.
//  - The page may not read the clipboard, has no developer tools, and keeps its storage in
//    `web.data_dir`.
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
  std::string bridge_handler;
  std::string relay_script;
  std::filesystem::path data_dir;
  std::filesystem::path cache_dir;
};

struct AppContext {
  PackageInfo package;
  WindowSettings main_window;
  Icon default_icon;
  WebSettings web;
};

struct Hooks {
  std::function<void()> setup;
  std::function<std::string(std::string_view page_url, std::string_view message)> message;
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
