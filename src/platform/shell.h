// The window shell: one window hosting the system web view, a private URL scheme answered from
// the embedded content table, and a named-command bridge from the page to native code.
//
// This is the whole surface the program needs from a platform; each platform implements it in
// one backend file (shell_gtk.cpp for GTK 3 + WebKitGTK).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "main/command_table.h"
#include "main/content_serving.h"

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

struct AppContext {
  PackageInfo package;
  WindowSettings main_window;
  Icon default_icon;
  std::span<const ContentFile> content;
};

struct Hooks {
  // Called once the event loop is ready and the main window exists, before any command.
  std::function<void()> setup;
  // Answers one command call from the page; runs on the main thread.
  std::function<CommandAnswer(std::string_view name, const nlohmann::json& args)> command;
};

// The shell could not start (no display, no web view).
class ShellError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs the application until the user closes the window or quits. Returns the exit status.
int run_application(const AppContext& context, const Hooks& hooks);

}  // namespace lockwren::platform
