#include "main/app_hooks.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "agent/agent_server.h"
#include "agent/key_ring.h"
#include "agent/signature_prompts.h"
#include "browser/browser_pairings.h"
#include "browser/browser_requests.h"
#include "browser/browser_server.h"
#include "core/instance_lock.h"
#include "core/log.h"
#include "core/private_dir.h"
#include "crypto/os_random.h"
#include "format/kdbx_import.h"
#include "main/browser_commands.h"
#include "main/command_table.h"
#include "main/download_handling.h"
#include "main/file_saving.h"
#include "main/instance_decision.h"
#include "main/settings.h"
#include "os/heap.h"
#include "platform/lock_signals.h"
#include "storage/vault_move.h"
#include "web/app_page.h"
#include "web/bridge_endpoint.h"
#include "web/content_serving.h"

namespace lockwren {
namespace {

// The SSH agent on ssh-agent.sock in the private runtime folder for the program's life; it serves
// the keys the page hands over while the vault is unlocked. Without a private runtime folder
// there is no agent: a socket anywhere else could be reached by others.
std::unique_ptr<agent::AgentServer> start_ssh_agent() {
  const std::optional<std::filesystem::path> dir = private_runtime_dir();
  if (!dir) {
    LOCKWREN_LOG_WARN(log::kTargetRoot, "SSH agent off: no private runtime folder");
    return nullptr;
  }
  // A key that asks first waits for the window's answer (the page polls for the questions).
  Result<std::unique_ptr<agent::AgentServer>> server =
      agent::AgentServer::start(*dir / "ssh-agent.sock", agent::process_key_ring(),
                                [](const std::string& comment, const std::string& program) {
                                  return agent::process_signature_prompts().ask(comment, program);
                                });
  if (!server.ok()) {
    LOCKWREN_LOG_WARN(log::kTargetRoot, "SSH agent off: ", server.error());
    return nullptr;
  }
  return std::move(server).value();
}

// The extension's socket on $XDG_RUNTIME_DIR/lockwren/browser.sock for the program's life, as
// the agent's; its requests go to the page on the main thread, and 解锁 presents the window.
std::unique_ptr<browser::BrowserServer> start_browser_socket(
    const platform::WindowControl& window) {
  const std::optional<std::filesystem::path> dir = private_runtime_dir();
  if (!dir) {
    LOCKWREN_LOG_WARN(log::kTargetRoot, "Browser socket off: no private runtime folder");
    return nullptr;
  }
  browser::process_browser_requests().set_post(window.post);
  const auto post = window.post;
  const auto present = window.present;
  Result<std::unique_ptr<browser::BrowserServer>> server =
      browser::BrowserServer::start(*dir / "browser.sock", {browser::process_browser_pairings(),
                                                            browser::process_browser_requests(),
                                                            [post, present] { post(present); }});
  if (!server.ok()) {
    LOCKWREN_LOG_WARN(log::kTargetRoot, "Browser socket off: ", server.error());
    return nullptr;
  }
  browser::BrowserServer* listening = server.value().get();
  on_browser_state([listening](std::string_view message) { listening->broadcast(message); });
  return std::move(server).value();
}

}  // namespace

platform::Hooks make_hooks(const std::filesystem::path& download_fallback,
                           const std::filesystem::path& download_dir, std::string start_warning) {
  struct State {
    web::RunApart run_apart;  // the window's, once it exists
    web::BridgeEndpoint endpoint{dispatch,
                                 crypto::fill_os_random,
                                 runs_apart,
                                 [this](std::function<void()> work, std::function<void()> then) {
                                   if (run_apart) {
                                     run_apart(std::move(work), std::move(then));
                                   } else {
                                     work();
                                     then();
                                   }
                                 },
                                 answers_later,
                                 dispatch_later};
    InstanceLock instance_lock = InstanceLock::unavailable;
    std::string start_warning;        // logged once the log is open
    std::optional<FileSaving> files;  // made once the window exists
    std::unique_ptr<agent::AgentServer> ssh_agent;
    std::unique_ptr<browser::BrowserServer> browser_socket;
    // A signature still waiting for 允许 is refused first, and a browser's request ended, so the
    // sockets' threads can end; the window is gone, so the page's open call is let go unanswered.
    ~State() {
      agent::process_signature_prompts().refuse_all();
      on_browser_state(nullptr);
      browser::process_browser_requests().set_post(nullptr);
      browser::process_browser_requests().end_all(/*answer_taker=*/false);
      browser_socket.reset();
    }
    std::shared_ptr<void> lock_signals;  // the desktop's lock and sleep signals
  };
  const auto state = std::make_shared<State>();
  state->start_warning = std::move(start_warning);
  platform::Hooks hooks;

  // The lock, not the bus name, says whether Lockwren runs; it is held from here to the end.
  hooks.instance = [state](const std::function<platform::BusName()>& ask_bus) {
    const std::filesystem::path lock_file = instance_lock_path();
    state->instance_lock = hold_instance_lock(lock_file);
    const InstanceDecision decision = decide_start(
        state->instance_lock, [&lock_file] { return instance_lock_holder(lock_file); }, ask_bus);
    if (!decision.to_stderr.empty()) std::fputs(decision.to_stderr.c_str(), stderr);
    return decision.action;
  };
  // After setup: the log is open.
  hooks.bus_name = [state](const platform::BusName& bus) {
    const std::string note = what_the_bus_name_says(state->instance_lock, bus);
    if (!note.empty()) LOCKWREN_LOG_WARN(log::kTargetRoot, note);
  };

  hooks.setup = [state, download_fallback, download_dir](const platform::WindowControl& window) {
    log::init_logging();
    format::prepare_kdbx_import();
    if (!state->start_warning.empty()) LOCKWREN_LOG_WARN(log::kTargetRoot, state->start_warning);
    storage::move_vault_from_old_place();
    (void)load_settings();  // the clipboard delay applies from the first copy
    remove_download_leftovers(download_staging_root(download_fallback), download_fallback);
    FileSaving::ChooseSavePath choose = window.choose_save_path;
    if (!download_dir.empty()) {
      choose = [download_dir](const std::string& name, const auto& answer) {
        answer({platform::SaveChoice::How::chosen, download_dir / name, {}});
      };
    }
    state->files.emplace(std::move(choose), window.tell_page);
    // The command table's hooks outlive the window; they hold the state weakly, so that it ends
    // with the window (stopping the sockets' threads) before the program's statics go.
    const std::weak_ptr<State> weak = state;
    on_file_save([weak](const std::string& name, std::string content) {
      const std::shared_ptr<State> held = weak.lock();
      if (!held) return CommandAnswer{false, "", "程序正在退出"};
      return held->files->start(name, std::move(content));
    });
    state->ssh_agent = start_ssh_agent();
    state->browser_socket = start_browser_socket(window);
    state->run_apart = window.run_apart;
    // After a lock nothing of the vault stays: not on the clipboard, not in the primary
    // selection, not in the page's web process (a new one loads the unlock screen). The old page
    // reaches no command from here on.
    on_vault_locked([weak, &window] {
      const std::shared_ptr<State> held = weak.lock();
      if (!held) return;
      held->endpoint.close_route();
      held->files->drop_pending();
      window.clear_selections();
      window.restart_page();
      // The heap keeps the open vault's large buffers for the next command (app.cpp); once it
      // is locked they are only weight, so every arena's free pages go back to the system.
      os::give_free_heap_back();
    });
    // When the settings ask for it at the moment of the signal, the same lock as the page's
    // Ctrl+L, through the same command.
    state->lock_signals = platform::watch_lock_signals([](platform::LockTrigger trigger) {
      const bool screen = trigger == platform::LockTrigger::screen_locked;
      if (!(screen ? lock_on_screen_lock_now() : lock_before_sleep_now())) return;
      LOCKWREN_LOG_INFO(log::kTargetRoot, screen ? "The screen was locked" : "The system sleeps",
                        ": the vault locks");
      (void)dispatch("lock_vault", nlohmann::json::object());
    });
  };

  hooks.relay_script = [state] { return state->endpoint.open_route(); };
  hooks.message = [state](const web::BridgeRequest& request, web::Reply reply) {
    state->endpoint.answer(request, std::move(reply));
  };
  hooks.content = [](std::string_view url) { return serve_content(embedded_content(), url); };
  hooks.navigation = web::decide_navigation;
  return hooks;
}

}  // namespace lockwren
