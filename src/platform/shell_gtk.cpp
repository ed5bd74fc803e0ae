// GTK 3 + WebKitGTK 4.1 backend of the window shell.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/wipe.h"
#include "platform/background_work_gtk.h"
#include "platform/clipboard_guard_gtk.h"
#include "platform/downloads_gtk.h"
#include "platform/no_network_gtk.h"
#include "platform/page_answers_gtk.h"
#include "platform/shell.h"
#include "platform/single_instance_gtk.h"
#include "web/bridge_message.h"
#include "web/bridge_relay.h"

namespace lockwren::platform {
namespace {

struct Shell {
  const AppContext* context = nullptr;
  const Hooks* hooks = nullptr;
  WindowControl control;
  bool automation = false;
  WebKitWebContext* web_context = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* window = nullptr;
  bool fullscreen = false;
  OwnedName* name = nullptr;    // the application's name on the session bus, taken after setup
  bool page_committed = false;  // the start page has begun to load
  bool setup_queued = false;
  bool set_up = false;
  BackgroundWork background;
};

// Building a string_view from a null pointer is undefined, and WebKit may answer null for a URL.
// The result borrows the text, so it must not outlive the string it was given.
std::string_view text_of(const char* text) { return text != nullptr ? text : ""; }

// --- Setup, once the first screen is drawn ---------------------------------------------------
// The program's setup (its log, its sockets, its settings) and the name on the session bus wait
// until the view has drawn its page's first frame, so that none of it holds up the web process
// while it starts and paints; a call of the page that comes first has the setup run before it
// is answered, and a page that never draws has it run once its load has ended, or at the latest
// kSetupAtLatestMs after the window.

constexpr guint kSetupAtLatestMs = 2000;

// The name on the session bus only lets a later start bring this window to the front, so it is
// taken on a thread of its own: waiting on the bus (or for none) holds up no screen.
void take_bus_name(Shell* shell) {
  OwnedName* name = shell->name;
  shell->background.run([name] { name->take(); },
                        [shell, name] { shell->hooks->bus_name(name->bus()); });
}

void set_up_once(Shell* shell) {
  if (shell->set_up) return;
  shell->set_up = true;
  shell->hooks->setup(shell->control);
  take_bus_name(shell);
}

gboolean on_setup_due(gpointer data) {
  set_up_once(static_cast<Shell*>(data));
  return G_SOURCE_REMOVE;
}

void queue_setup(Shell* shell) {
  if (shell->setup_queued || shell->set_up) return;
  shell->setup_queued = true;
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, on_setup_due, shell, nullptr);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) shell->page_committed = true;
  if (event != WEBKIT_LOAD_FINISHED) return;
  queue_setup(shell);
  // The page's later loads (chunks of their own, from memory) gain little from a memory cache,
  // which would only hold their bytes in the web process for as long as it runs.
  webkit_web_context_set_cache_model(shell->web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

gboolean on_view_drawn(GtkWidget*, cairo_t*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (shell->page_committed) queue_setup(shell);
  return FALSE;
}

// A GBytes that owns the text: no copy on our side. The text may be a secret: it is wiped when
// the GBytes lets go of it.
GBytes* bytes_of(std::string text) {
  // The string moves to the heap before its address is taken: a short text is stored inside the
  // string object itself, so a pointer into the parameter would dangle on return.
  auto* heap = new std::string(std::move(text));
  return g_bytes_new_with_free_func(
      heap->data(), heap->size(),
      [](gpointer p) {
        // Runs when the last reference goes, which may be long after the caller's own unref, for
        // instance once a stream has been read to its end.
        auto* owned = static_cast<std::string*>(p);
        wipe(*owned);
        delete owned;
      },
      heap);
}

// --- The app's scheme: the command bridge (POST) and content (GET) ---------------------------

void fail_request(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The whole request body: its message kept in `body`, which leaves no copy of it behind (it holds
// a password, a key or the vault's clear text), and any filler after it skipped, never kept. False
// when the stream fails.
bool read_body(GInputStream* stream, CallBody& body) {
  for (;;) {
    const std::span<char> room = body.room();
    GError* error = nullptr;
    const gssize read =
        room.empty() ? g_input_stream_skip(stream, G_MAXSSIZE, nullptr, &error)
                     : g_input_stream_read(stream, room.data(), room.size(), nullptr, &error);
    if (read < 0) {
      g_error_free(error);
      return false;
    }
    if (read == 0) return true;
    if (!room.empty()) body.received(static_cast<std::size_t>(read));
  }
}

// Sends `answer` as the response to `request`. WebKit reads a response in blocks into a buffer of
// its own, which it frees unwiped with the last block in it: whole blocks of zeros follow the
// answer, so that the last block read holds nothing of it. The relay reads the announced length
// alone.
void respond(WebKitURISchemeRequest* request, std::string answer) {
  constexpr std::size_t kTailBlock = 64 * 1024;
  const std::string length = std::to_string(answer.size());
  grow_wiping(answer, (answer.size() / kTailBlock + 2) * kTailBlock);
  GBytes* bytes = bytes_of(std::move(answer));
  GInputStream* answer_stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(answer_stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, "application/octet-stream");
  SoupMessageHeaders* answer_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(answer_headers, "Cache-Control", "no-store");
  soup_message_headers_replace(answer_headers, web::kAnswerLengthHeader.data(), length.c_str());
  webkit_uri_scheme_response_set_http_headers(response, answer_headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(answer_stream);
  g_bytes_unref(bytes);
}

// The request that a call came by, held until its answer goes back: a command that runs apart
// answers once the page has moved on. A large answer goes to the page whole where its view can
// take it (page_answers_gtk.h), and the response then says only that it has.
class PendingRequest {
 public:
  PendingRequest(WebKitURISchemeRequest* request, WebKitWebView* view)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))),
        view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  ~PendingRequest() {
    if (request_ != nullptr) finish(std::nullopt);
    g_object_unref(view_);
  }

  void finish(std::optional<std::string> answer) {
    if (request_ == nullptr) return;
    if (!answer) {
      fail_request(request_, G_IO_ERROR_CANCELLED, "the page that called is gone");
    } else if (answer->size() >= web::kWholeAnswerMinSize && takes_whole_answers(view_)) {
      std::optional<std::string> unsent = hand_whole_answer(view_, std::move(*answer));
      respond(request_, unsent ? std::move(*unsent) : std::string(web::kAnsweredBeside));
    } else {
      respond(request_, std::move(*answer));
    }
    g_object_unref(request_);
    request_ = nullptr;
  }

 private:
  WebKitURISchemeRequest* request_;
  WebKitWebView* view_;
};

// A call comes as the body of a POST of the app's scheme and its answer goes back as the
// response body: neither ever becomes a script string here.
void answer_bridge(Shell* shell, WebKitURISchemeRequest* request) {
  if (webkit_uri_scheme_request_get_web_view(request) != shell->view) {
    fail_request(request, G_IO_ERROR_PERMISSION_DENIED, "not the current view");
    return;
  }
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  CallBody body;
  const bool read = stream == nullptr || read_body(stream, body);
  if (stream != nullptr) g_object_unref(stream);
  if (!read) {
    fail_request(request, G_IO_ERROR_FAILED, "the call could not be read");
    return;
  }
  const char* referrer =
      headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  auto pending = std::make_shared<PendingRequest>(request, shell->view);
  shell->hooks->message(
      {text_of(webkit_web_view_get_uri(shell->view)),
       text_of(webkit_uri_scheme_request_get_uri(request)), text_of(referrer),
       body.message().value_or(std::string_view()), takes_whole_answers(shell->view)},
      [pending](std::optional<std::string> answer) { pending->finish(std::move(answer)); });
}

void serve_content(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") == 0) {
    set_up_once(shell);
    answer_bridge(shell, request);
    return;
  }
  std::optional<ContentResponse> content =
      shell->hooks->content(text_of(webkit_uri_scheme_request_get_uri(request)));
  if (!content) {
    fail_request(request, G_IO_ERROR_NOT_FOUND, "not found");
    return;
  }
  GBytes* body = bytes_of(std::move(content->body));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, content->media_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : content->headers) {
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

// --- Navigation ------------------------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* shell = static_cast<Shell*>(data);
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  switch (shell->hooks->navigation(text_of(uri),
                                   type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)) {
    case web::Navigation::Allow:
      return FALSE;
    case web::Navigation::Refuse:
      break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Null tells WebKit that no view was made, so `window.open` and links to new windows open nothing.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// --- Window ----------------------------------------------------------------------------------

void show_about(Shell* shell) {
  const PackageInfo& package = shell->context->package;
  // The arguments are pairs of property name and value, ended by a null name. The first null is
  // the value of "logo-icon-name"; the second ends the list.
  gtk_show_about_dialog(GTK_WINDOW(shell->window), "program-name", package.product_name.c_str(),
                        "version", package.version.c_str(), "comments", package.description.c_str(),
                        "logo-icon-name", nullptr, nullptr);
}

// Only asks for the change and leaves the flag alone, because the window manager may refuse. The
// flag follows in `on_window_state`, which also catches changes made outside this menu.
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
  // FALSE lets GTK's other handlers see the event as well.
  return FALSE;
}

// The two ways out differ: closing destroys the window, whose "destroy" handler then quits the
// loop, while quit leaves the loop with the window still in place.
void run_menu_entry(Shell* shell, MenuEntry::Action action) {
  switch (action) {
    case MenuEntry::Action::about:
      show_about(shell);
      break;
    case MenuEntry::Action::full_screen:
      toggle_fullscreen(shell);
      break;
    case MenuEntry::Action::close_window:
      gtk_widget_destroy(shell->window);
      break;
    case MenuEntry::Action::quit:
      gtk_main_quit();
      break;
    case MenuEntry::Action::separator:
      break;
  }
}

// The caller must append the result to a menu, which takes over its floating reference. A
// separator gets no label, accelerator or handler.
GtkWidget* menu_item(Shell* shell, const MenuEntry& entry, GtkAccelGroup* accel) {
  if (entry.action == MenuEntry::Action::separator) return gtk_separator_menu_item_new();
  GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
  guint key = 0;
  GdkModifierType mods = GdkModifierType(0);
  if (!entry.accelerator.empty()) gtk_accelerator_parse(entry.accelerator.c_str(), &key, &mods);
  // `key` stays 0 when the entry has no accelerator or GTK cannot parse it; the item then works by
  // click alone. "<Control>q" gives the key q with the Control modifier.
  if (key != 0) gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
  // The action travels as an integer inside the pointer, so nothing is allocated. `about` is 0 and
  // is thus stored as null, which reads back as 0 and still means `about`.
  g_object_set_data(G_OBJECT(item), "lockwren-action",
                    GINT_TO_POINTER(static_cast<int>(entry.action)));
  g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* activated, gpointer data) {
                     run_menu_entry(
                         static_cast<Shell*>(data),
                         static_cast<MenuEntry::Action>(GPOINTER_TO_INT(
                             g_object_get_data(G_OBJECT(activated), "lockwren-action"))));
                   }),
                   shell);
  return item;
}

// A header bar keeps the web content at its full size; its menu holds the context's entries.
GtkWidget* make_header_bar(Shell* shell, GtkAccelGroup* accel) {
  GtkWidget* bar = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(bar), shell->context->main_window.title.c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);

  GtkWidget* menu = gtk_menu_new();
  // Lets the menu show the shortcuts; they work in the window because `create_main_window` adds
  // the same group there.
  gtk_menu_set_accel_group(GTK_MENU(menu), accel);
  for (const MenuEntry& entry : shell->context->menu.entries) {
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), menu_item(shell, entry, accel));
  }
  // The menu is a popup outside the window's widget tree, so showing the window would not show its
  // entries.
  gtk_widget_show_all(menu);

  GtkWidget* button = gtk_menu_button_new();
  gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), menu);
  gtk_button_set_image(GTK_BUTTON(button),
                       gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
  gtk_widget_set_tooltip_text(button, shell->context->menu.tooltip.c_str());
  gtk_header_bar_pack_end(GTK_HEADER_BAR(bar), button);
  return bar;
}

// Expects four bytes per pixel, row after row without padding: 64 by 64 pixels need 16384 bytes,
// with rows of 256. On any other size it returns and GTK's default icon stays as it was.
void set_default_icon(const Icon& icon) {
  if (icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) return;
  // Copies the pixels, so the pixbuf does not depend on how long `icon` lives.
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                icon.height, icon.width * 4);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(pixels);
}

WebKitWebContext* make_web_context(Shell* shell) {
  const WebSettings& web = shell->context->web;
  const std::string data = web.data_dir.string();
  const std::string cache = web.cache_dir.string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  cut_off_network(manager);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // A small memory cache while the start page loads: the page's script and style sheet, which the
  // preload scanner asks for ahead of the parser, are then fetched once; without one, each is
  // fetched again by the load it was meant for. Once that page has loaded, none (on_load_changed).
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, web.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, web.scheme.c_str());
  webkit_web_context_register_uri_scheme(context, web.scheme.c_str(), serve_content, shell,
                                         nullptr);
  load_page_extension(context, web.scheme + ":");
  return context;
}

WebKitUserContentManager* make_content_manager(Shell* shell) {
  const WebSettings& web = shell->context->web;
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const char* allow[] = {web.page_pattern.c_str(), nullptr};
  const std::string script = shell->hooks->relay_script();
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, web.bridge_world.c_str(), allow, nullptr);
  webkit_user_content_manager_add_script(manager, relay);
  webkit_user_script_unref(relay);
  return manager;
}

// A view in a web process of its own, loading the start page.
WebKitWebView* make_view(Shell* shell) {
  WebKitUserContentManager* content_manager = make_content_manager(shell);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", shell->web_context, "user-content-manager",
      content_manager, "is-controlled-by-automation", shell->automation ? TRUE : FALSE, nullptr));
  g_object_unref(content_manager);
  WebKitSettings* web_settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(web_settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(web_settings, FALSE);
  // A form-and-list interface gains nothing from GPU compositing; drawing without it saves the
  // web process about 90 MiB (measured under Mesa's software renderer).
  webkit_settings_set_hardware_acceleration_policy(web_settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  watch_page_extension(view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), shell);
  g_signal_connect(view, "create", G_CALLBACK(on_create), shell);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), shell);
  g_signal_connect_after(view, "draw", G_CALLBACK(on_view_drawn), shell);
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), shell->window);
  // The web content itself is held at its starting size as the minimum: the window can grow,
  // never shrink below it.
  const WindowSettings& settings = shell->context->main_window;
  gtk_widget_set_size_request(GTK_WIDGET(view), settings.width, settings.height);
  webkit_web_view_load_uri(view, shell->context->web.start_url.c_str());
  return view;
}

void create_main_window(Shell* shell) {
  const WindowSettings& settings = shell->context->main_window;
  shell->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(shell->window), settings.title.c_str());
  gtk_window_set_role(GTK_WINDOW(shell->window), settings.label.c_str());
  // The installed theme icon where there is one; otherwise the default icon stays.
  gtk_window_set_icon_name(GTK_WINDOW(shell->window), shell->context->package.identifier.c_str());
  // The view first: its web process starts, and loads the start page, while the header bar is
  // built.
  shell->view = make_view(shell);
  gtk_container_add(GTK_CONTAINER(shell->window), GTK_WIDGET(shell->view));
  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(shell->window), accel);
  gtk_window_set_titlebar(GTK_WINDOW(shell->window), make_header_bar(shell, accel));
  g_object_unref(accel);
  g_signal_connect(shell->window, "window-state-event", G_CALLBACK(on_window_state), shell);
  g_signal_connect(shell->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  gtk_widget_show_all(shell->window);
  gtk_widget_grab_focus(GTK_WIDGET(shell->view));
  gtk_window_present(GTK_WINDOW(shell->window));
}

// The page goes on in a new view with a web process of its own; the old view is destroyed, and
// its web process ends with it, taking its memory back to the system.
gboolean on_restart_page(gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  WebKitWebView* old = shell->view;
  // Two calls, because the "close" handler was connected with the window as its data and the
  // others with `shell`. Once both are gone, tearing down the old view can neither close the
  // window nor ask a hook.
  g_signal_handlers_disconnect_by_data(old, shell->window);
  g_signal_handlers_disconnect_by_data(old, shell);
  shell->view = make_view(shell);
  // The old view leaves before the new one is added, since a GTK window holds a single child.
  gtk_widget_destroy(GTK_WIDGET(old));
  gtk_container_add(GTK_CONTAINER(shell->window), GTK_WIDGET(shell->view));
  // The window's earlier show-all did not cover this widget, and a new widget starts hidden.
  gtk_widget_show(GTK_WIDGET(shell->view));
  gtk_widget_grab_focus(GTK_WIDGET(shell->view));
  // One run per request; keeping the source would restart the page over and over.
  return G_SOURCE_REMOVE;
}

#ifdef LOCKWREN_AUTOMATION
// Test builds only: WebKit's WebDriver drives the program's own view.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  // Hands out the view that exists already instead of making one, so tests act on the page that
  // the window shows.
  return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "lockwren");
  guint64 major = 0, minor = 0, micro = 0;
  // Parts that do not parse keep their 0: "1.2" gives 1, 2, 0, and "1.2.3-beta" gives 1, 2, 3.
  std::sscanf(shell->context->package.version.c_str(),
              "%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT, &major, &minor,
              &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), shell);
}
#endif

gboolean on_loop_ready(gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  create_main_window(shell);
  g_timeout_add(kSetupAtLatestMs, on_setup_due, shell);
  return G_SOURCE_REMOVE;
}

}  // namespace

int run_application(const AppContext& context, const Hooks& hooks) {
  if (!gtk_init_check(nullptr, nullptr)) {
    throw ShellError("cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  g_set_application_name(context.package.product_name.c_str());
  // The window's class names the desktop entry, so docks show the launcher and window as one.
  g_set_prgname(context.package.identifier.c_str());
  gdk_set_program_class(context.package.identifier.c_str());
  set_default_icon(context.default_icon);
  ClipboardGuard clipboard_guard(GDK_SELECTION_CLIPBOARD, context.clipboard_clear_seconds);
  ClipboardGuard primary_guard(GDK_SELECTION_PRIMARY, context.clipboard_clear_seconds);

  Shell shell;
  shell.context = &context;
  shell.hooks = &hooks;
  shell.control.clear_selections = [&clipboard_guard, &primary_guard] {
    clipboard_guard.clear();
    primary_guard.clear();
  };
  shell.control.restart_page = [&shell] {
    g_idle_add_full(G_PRIORITY_DEFAULT, on_restart_page, &shell, nullptr);
  };
  shell.control.run_apart = [&shell](std::function<void()> work, std::function<void()> then) {
    shell.background.run(std::move(work), std::move(then));
  };
  shell.control.present = [&shell] {
    if (shell.window != nullptr) gtk_window_present(GTK_WINDOW(shell.window));
  };
  shell.control.post = [](std::function<void()> step) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(step)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  };
  shell.control.choose_save_path = [&shell](const std::string& name,
                                            std::function<void(const SaveChoice&)> answer) {
    ask_where_to_save(GTK_WINDOW(shell.window), name, std::move(answer));
  };
  shell.control.tell_page = [&shell](const std::string& script) {
    webkit_web_view_evaluate_javascript(shell.view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  };
  std::optional<RunningInstance> running;
  const auto ask_bus = [&running, &context] {
    if (!running) running.emplace(context.package.identifier);
    return running->bus();
  };
  switch (hooks.instance(ask_bus)) {
    case InstanceAction::start:
      break;
    case InstanceAction::show_running_and_end:
      if (running) running->show_owner();
      return 0;
    case InstanceAction::end:
      return 0;
  }
  OwnedName name(context.package.identifier, [&shell] { return shell.window; });
  shell.name = &name;
#ifdef LOCKWREN_AUTOMATION
  shell.automation = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
#endif
  shell.web_context = make_web_context(&shell);
  refuse_downloads(shell.web_context);
#ifdef LOCKWREN_AUTOMATION
  if (shell.automation) {
    webkit_web_context_set_automation_allowed(shell.web_context, TRUE);
    g_signal_connect(shell.web_context, "automation-started", G_CALLBACK(on_automation_started),
                     &shell);
  }
#endif
  g_idle_add_full(G_PRIORITY_HIGH, on_loop_ready, &shell, nullptr);
  gtk_main();
  shell.background.finish();
  g_object_unref(shell.web_context);
  return 0;
}

}  // namespace lockwren::platform
