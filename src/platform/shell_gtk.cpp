// GTK 3 + WebKitGTK 4.1 backend of the window shell.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "main/bridge_message.h"
#include "main/home_dir.h"
#include "platform/bridge_relay.h"
#include "platform/downloads_gtk.h"
#include "platform/shell.h"

namespace lockwren::platform {
namespace {

constexpr const char* kScheme = "lockwren";
constexpr const char* kOrigin = "lockwren://app";
constexpr const char* kStartPage = "lockwren://app/";

struct Shell {
  const AppContext* context = nullptr;
  const Hooks* hooks = nullptr;
  bool automation = false;
  WebKitWebContext* web_context = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* window = nullptr;
  bool fullscreen = false;
};

bool is_app_uri(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view text(uri);
  const std::string prefix = std::string(kOrigin) + "/";
  return text == kOrigin || text.substr(0, prefix.size()) == prefix;
}

// --- Content ---------------------------------------------------------------------------------

void serve_content(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (!is_app_uri(webkit_uri_scheme_request_get_uri(request))) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const ContentFile* file =
      find_content(shell->context->content, webkit_uri_scheme_request_get_path(request));
  std::optional<std::string> bytes = file != nullptr ? decompress(*file) : std::nullopt;
  if (!bytes) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const std::string media_type(file->media_type);
  auto* heap = new std::string(std::move(*bytes));
  GBytes* body = g_bytes_new_with_free_func(
      heap->data(), heap->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, media_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", media_type.c_str());
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

// --- Command bridge --------------------------------------------------------------------------

CommandAnswer refuse(std::string text) { return CommandAnswer{false, nullptr, std::move(text)}; }

// A JS string made from a GBytes that owns the text: no copy on our side, and an ASCII text
// becomes a one-byte string without being widened first.
JSCValue* new_js_string(JSCContext* context, std::string text) {
  auto* heap = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(
      heap->data(), heap->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

gboolean on_command(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  nlohmann::json id;
  CommandAnswer answer;
  if (!is_app_uri(webkit_web_view_get_uri(shell->view))) {
    answer = refuse("command refused: not the application's page");
  } else if (!jsc_value_is_string(value)) {
    answer = refuse("invalid command message");
  } else {
    // Read with its length: a text argument may hold NUL characters.
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::optional<BridgeCall> call = read_call(std::string_view(text != nullptr ? text : "", size));
    g_bytes_unref(bytes);
    if (!call) {
      answer = refuse("invalid command message");
    } else {
      id = std::move(call->id);
      answer = shell->hooks->command(call->name, call->args);
    }
  }
  JSCValue* reply_value =
      new_js_string(jsc_value_get_context(value), write_answer(id, std::move(answer)));
  webkit_script_message_reply_return_value(reply, reply_value);
  g_object_unref(reply_value);
  return TRUE;
}

// --- Navigation policy: the view shows the app and nothing else --------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_download(uri)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !is_app_uri(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// --- Window ----------------------------------------------------------------------------------

void show_about(Shell* shell) {
  const PackageInfo& package = shell->context->package;
  gtk_show_about_dialog(GTK_WINDOW(shell->window), "program-name", package.product_name.c_str(),
                        "version", package.version.c_str(), "comments", package.description.c_str(),
                        "logo-icon-name", nullptr, nullptr);
}

void toggle_fullscreen(Shell* shell) {
  if (shell->fullscreen) {
    gtk_window_unfullscreen(GTK_WINDOW(shell->window));
  } else {
    gtk_window_fullscreen(GTK_WINDOW(shell->window));
  }
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  static_cast<Shell*>(data)->fullscreen =
      (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

GtkWidget* menu_item(const char* label, GtkAccelGroup* accel, guint key, GdkModifierType mods,
                     GCallback callback, Shell* shell) {
  GtkWidget* item = gtk_menu_item_new_with_label(label);
  if (accel != nullptr) {
    gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
  }
  g_signal_connect_swapped(item, "activate", callback, shell);
  return item;
}

// A header bar keeps the web content at its full size; its menu holds the standard entries.
GtkWidget* make_header_bar(Shell* shell, GtkAccelGroup* accel) {
  GtkWidget* bar = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(bar), shell->context->main_window.title.c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);

  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), accel);
  const std::string about = "About " + shell->context->package.product_name;
  gtk_menu_shell_append(GTK_MENU_SHELL(menu),
                        menu_item(about.c_str(), nullptr, 0, GdkModifierType(0),
                                  G_CALLBACK(+[](Shell* s) { show_about(s); }), shell));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
  gtk_menu_shell_append(GTK_MENU_SHELL(menu),
                        menu_item("Full Screen", accel, GDK_KEY_F11, GdkModifierType(0),
                                  G_CALLBACK(+[](Shell* s) { toggle_fullscreen(s); }), shell));
  gtk_menu_shell_append(
      GTK_MENU_SHELL(menu),
      menu_item("Close Window", accel, GDK_KEY_w, GDK_CONTROL_MASK,
                G_CALLBACK(+[](Shell* s) { gtk_widget_destroy(s->window); }), shell));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
  gtk_menu_shell_append(GTK_MENU_SHELL(menu),
                        menu_item("Quit", accel, GDK_KEY_q, GDK_CONTROL_MASK,
                                  G_CALLBACK(+[](Shell*) { gtk_main_quit(); }), shell));
  gtk_widget_show_all(menu);

  GtkWidget* button = gtk_menu_button_new();
  gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), menu);
  gtk_button_set_image(GTK_BUTTON(button),
                       gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
  gtk_widget_set_tooltip_text(button, "Menu");
  gtk_header_bar_pack_end(GTK_HEADER_BAR(bar), button);
  return bar;
}

void set_default_icon(const Icon& icon) {
  if (icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) return;
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                icon.height, icon.width * 4);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(pixels);
}

std::filesystem::path data_dir(const char* leaf) {
  const auto home = home_directory();
  std::filesystem::path base = home ? *home : std::filesystem::path(".");
  return base / ".local/share/lockwren" / leaf;
}

WebKitWebContext* make_web_context(Shell* shell) {
  const std::string data = data_dir("webview").string();
  const std::string cache = data_dir("cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_web_context_register_uri_scheme(context, kScheme, serve_content, shell, nullptr);
  return context;
}

WebKitUserContentManager* make_content_manager(Shell* shell) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const char* allow[] = {"lockwren://app/*", nullptr};
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      kBridgeRelayScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr);
  webkit_user_content_manager_add_script(manager, relay);
  webkit_user_script_unref(relay);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_command), shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler,
                                                                         kBridgeWorld);
  return manager;
}

void create_main_window(Shell* shell) {
  const WindowSettings& settings = shell->context->main_window;
  WebKitUserContentManager* content_manager = make_content_manager(shell);
  shell->view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", shell->web_context, "user-content-manager",
      content_manager, "is-controlled-by-automation", shell->automation ? TRUE : FALSE, nullptr));
  g_object_unref(content_manager);
  WebKitSettings* web_settings = webkit_web_view_get_settings(shell->view);
  webkit_settings_set_enable_developer_extras(web_settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(web_settings, TRUE);
  // A form-and-list interface gains nothing from GPU compositing; drawing without it saves the
  // web process about 90 MiB (measured under Mesa's software renderer).
  webkit_settings_set_hardware_acceleration_policy(web_settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(shell->view, "decide-policy", G_CALLBACK(on_decide_policy), shell);
  g_signal_connect(shell->view, "create", G_CALLBACK(on_create), shell);

  shell->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_signal_connect_swapped(shell->view, "close", G_CALLBACK(gtk_widget_destroy), shell->window);
  gtk_window_set_title(GTK_WINDOW(shell->window), settings.title.c_str());
  gtk_window_set_role(GTK_WINDOW(shell->window), settings.label.c_str());
  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(shell->window), accel);
  gtk_window_set_titlebar(GTK_WINDOW(shell->window), make_header_bar(shell, accel));
  g_object_unref(accel);
  // The web content itself is held at its starting size as the minimum: the window can grow,
  // never shrink below it.
  gtk_widget_set_size_request(GTK_WIDGET(shell->view), settings.width, settings.height);
  gtk_container_add(GTK_CONTAINER(shell->window), GTK_WIDGET(shell->view));
  g_signal_connect(shell->window, "window-state-event", G_CALLBACK(on_window_state), shell);
  g_signal_connect(shell->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_uri(shell->view, kStartPage);
  gtk_widget_show_all(shell->window);
  gtk_widget_grab_focus(GTK_WIDGET(shell->view));
  gtk_window_present(GTK_WINDOW(shell->window));
}

#ifdef LOCKWREN_AUTOMATION
// Test builds only: WebKit's WebDriver drives the program's own view.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "lockwren");
  webkit_application_info_set_version(info, 1, 0, 2);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), shell);
}
#endif

gboolean on_loop_ready(gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  create_main_window(shell);
  shell->hooks->setup();
  return G_SOURCE_REMOVE;
}

// A save or an unlock moves the whole vault through the bridge several times over, as texts of
// megabytes. glibc would map each such buffer afresh and unmap it when freed, so every command
// paid again for faulting in every page; kept in the heap, the next command reuses them.
void keep_large_buffers() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

}  // namespace

int run_application(const AppContext& context, const Hooks& hooks) {
  keep_large_buffers();
  if (!gtk_init_check(nullptr, nullptr)) {
    throw ShellError("cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  g_set_application_name(context.package.product_name.c_str());
  g_set_prgname("lockwren");
  set_default_icon(context.default_icon);

  Shell shell;
  shell.context = &context;
  shell.hooks = &hooks;
#ifdef LOCKWREN_AUTOMATION
  shell.automation = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
#endif
  shell.web_context = make_web_context(&shell);
  handle_downloads(shell.web_context);
#ifdef LOCKWREN_AUTOMATION
  if (shell.automation) {
    webkit_web_context_set_automation_allowed(shell.web_context, TRUE);
    g_signal_connect(shell.web_context, "automation-started", G_CALLBACK(on_automation_started),
                     &shell);
  }
#endif
  g_idle_add_full(G_PRIORITY_HIGH, on_loop_ready, &shell, nullptr);
  gtk_main();
  g_object_unref(shell.web_context);
  return 0;
}

}  // namespace lockwren::platform
