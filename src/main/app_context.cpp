#include "main/app_context.h"

#include "core/private_dir.h"
#include "main/build_info.h"
#include "web/app_page.h"
#include "web/bridge_relay.h"

namespace lockwren {
namespace {

// 32 x 32 RGBA, every pixel the opaque colour #409EFF.
platform::Icon make_default_icon() {
  platform::Icon icon{32, 32, {}};
  icon.rgba.reserve(32 * 32 * 4);
  for (int i = 0; i < 32 * 32; ++i) {
    icon.rgba.insert(icon.rgba.end(), {64, 158, 255, 255});
  }
  return icon;
}

}  // namespace

platform::AppContext make_app_context() {
  platform::AppContext context;
  context.package = {"Lockwren", LOCKWREN_VERSION, LOCKWREN_DESCRIPTION, LOCKWREN_APP_ID};
  context.main_window = {"main", "Lockwren", 920, 670};
  context.default_icon = make_default_icon();
  using Action = platform::MenuEntry::Action;
  context.menu = {"菜单",
                  {{Action::about, "关于 Lockwren", ""},
                   {Action::separator, "", ""},
                   {Action::full_screen, "全屏", "F11"},
                   {Action::close_window, "关闭窗口", "<Control>w"},
                   {Action::separator, "", ""},
                   {Action::quit, "退出", "<Control>q"}}};
  const web::WebDataDirs dirs = web::web_data_dirs();
  // Owner-only from the start: the web view keeps the theme and its caches there.
  create_private_directories(dirs.data);
  create_private_directories(dirs.cache);
  context.web = {std::string(web::kScheme),
                 std::string(web::kStartUrl),
                 std::string(web::kPagePattern),
                 std::string(web::kBridgeWorld),
                 dirs.data,
                 dirs.cache};
  return context;
}

}  // namespace lockwren
