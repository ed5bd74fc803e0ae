#include "main/command_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "agent/key_ring.h"
#include "agent/signature_prompts.h"
#include "core/log.h"
#include "core/panic.h"
#include "core/wipe.h"
#include "crypto/key_derivation.h"
#include "crypto/password_generator.h"
#include "crypto/secret_string.h"
#include "crypto/vault_cipher.h"
#include "format/kdbx_import.h"
#include "main/browser_commands.h"
#include "main/held_document.h"
#include "main/settings.h"
#include "main/ssh_key_commands.h"
#include "main/vault_opening.h"
#include "main/vault_sealing.h"
#include "storage/vault_file_store.h"

namespace lockwren {
namespace {

using nlohmann::json;

CommandAnswer success(json value) { return CommandAnswer{true, std::move(value), {}}; }
CommandAnswer failure(std::string error) { return CommandAnswer{false, nullptr, std::move(error)}; }

template <class T, class ToJson>
CommandAnswer from_result(Result<T> result, ToJson to_json) {
  if (!result.ok()) return failure(result.error());
  return success(to_json(std::move(result).value()));
}

json as_string(std::string text) { return json(std::move(text)); }
json as_null(Unit) { return json(nullptr); }
json as_object(json value) { return value; }
json as_pair(std::pair<std::string, std::string> pair) {
  return json::array({std::move(pair.first), std::move(pair.second)});
}

const Command* find_command(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::function<void()>& vault_locked_action() {
  static std::function<void()> action;
  return action;
}

std::function<CommandAnswer(const std::string&, std::string)>& file_save_action() {
  static std::function<CommandAnswer(const std::string&, std::string)> action;
  return action;
}

CommandAnswer save_file(const ArgReader& args) {
  LOCKWREN_LOG_INFO(log::kTargetRoot, "save_file called");
  const std::string name = args.string("name");
  std::string content = args.string("content");
  if (const auto& save = file_save_action()) return save(name, std::move(content));
  wipe(content);
  LOCKWREN_LOG_ERROR(log::kTargetRoot, "Failed to save file: no window to ask where");
  return failure("a file is saved only from the window");
}

// The vault file as it is on disk, read here, goes where the person chooses as save_file's
// content does: the backup never crosses the bridge.
CommandAnswer save_vault_backup(const ArgReader& args) {
  LOCKWREN_LOG_INFO(log::kTargetRoot, "save_vault_backup called");
  const std::string name = args.string("name");
  const auto& save = file_save_action();
  if (!save) {
    LOCKWREN_LOG_ERROR(log::kTargetRoot, "Failed to save file: no window to ask where");
    return failure("a file is saved only from the window");
  }
  Result<std::string> file = storage::load_vault();
  if (!file.ok()) return failure(file.error());
  return save(name, std::move(file).value());
}

CommandAnswer not_found(std::string_view name) {
  return failure("command " + std::string(name) + " not found");
}

}  // namespace

const std::array<Command, 26> kCommands = {{
    {"vault_exists", [](const ArgReader&) { return success(storage::vault_exists()); }},
    {"load_vault", [](const ArgReader&) { return from_result(storage::load_vault(), as_string); }},
    {"save_vault",
     [](const ArgReader& args) {
       const std::string data = args.string("data");
       return from_result(storage::save_vault(data), as_null);
     }},
    {"seal_vault",
     [](const ArgReader& args) {
       crypto::SecretString data(args.string("data"));
       const crypto::SecretString key(args.string("key"));
       const std::string salt = args.string("salt");
       std::optional<std::string> hold = args.optional_string("hold");
       return from_result(seal_vault(std::move(data), key.bytes(), salt, std::move(hold)), as_null);
     }},
    // `changes` against the text held under `base` (document_changes.h).
    {"seal_vault_changes",
     [](const ArgReader& args) {
       const std::string base = args.string("base");
       const crypto::SecretString changes(args.string("changes"));
       const std::uint64_t length = args.unsigned_integer("length");
       const crypto::SecretString key(args.string("key"));
       const std::string salt = args.string("salt");
       std::string hold = args.string("hold");
       return from_result(
           seal_vault_changes(base, changes.bytes(), length, key.bytes(), salt, std::move(hold)),
           as_null);
     }},
    {"get_log_path", [](const ArgReader&) { return success(log::get_log_path()); }},
    {"derive_key",
     [](const ArgReader& args) {
       const crypto::SecretString password(args.string("password"));
       const std::optional<std::string> salt = args.optional_string("salt");
       return from_result(crypto::derive_key(password.bytes(), salt), as_pair);
     }},
    {"encrypt_data",
     [](const ArgReader& args) {
       const crypto::SecretString data(args.string("data"));
       const crypto::SecretString key(args.string("key"));
       return from_result(crypto::encrypt_data(data.bytes(), key.bytes()), as_string);
     }},
    {"decrypt_data",
     [](const ArgReader& args) {
       const std::string encrypted = args.string("encryptedData");
       const crypto::SecretString key(args.string("key"));
       return from_result(crypto::decrypt_data(encrypted, key.bytes()), as_string);
     }},
    // The unlock's two: the file and its encrypted text stay on this side.
    {"read_vault_salt", [](const ArgReader&) { return from_result(read_vault_salt(), as_object); }},
    {"open_vault",
     [](const ArgReader& args) {
       const crypto::SecretString key(args.string("key"));
       return from_result(open_vault(key.bytes()), as_object);
     }},
    {"generate_password",
     [](const ArgReader& args) {
       const std::uint64_t length = args.unsigned_integer("length");
       const bool upper = args.boolean("useUppercase");
       const bool numbers = args.boolean("useNumbers");
       const bool symbols = args.boolean("useSymbols");
       return from_result(crypto::generate_password(length, upper, numbers, symbols), as_string);
     }},
    {"read_kdbx",
     [](const ArgReader& args) {
       const std::string file = args.string("data");
       const crypto::SecretString password(args.string("password"));
       std::optional<std::string> key_file = args.optional_string("keyFile");
       Result<json> read = format::import_kdbx(file, password.bytes(), key_file);
       if (key_file) wipe(*key_file);
       return from_result(std::move(read), [](json value) { return value; });
     },
     true},
    {"read_ssh_key",
     [](const ArgReader& args) {
       const crypto::SecretString text(args.string("sshKey"));
       const std::string name = args.string("name");
       std::optional<std::string> passphrase = args.optional_string("passphrase");
       const CommandAnswer answer =
           from_result(read_ssh_key(text.bytes(), name, passphrase), as_object);
       if (passphrase) crypto::wipe(*passphrase);
       return answer;
     }},
    {"generate_ssh_key",
     [](const ArgReader& args) {
       return from_result(generate_ssh_key(args.string("name")), as_object);
     }},
    {"set_ssh_keys",
     [](const ArgReader& args) { return success(set_agent_keys(args.objects("keys"))); }},
    {"ssh_agent_questions", [](const ArgReader&) { return success(open_signature_questions()); }},
    {"answer_ssh_question",
     [](const ArgReader& args) {
       const std::uint64_t id = args.unsigned_integer("id");
       return success(agent::process_signature_prompts().answer(id, args.boolean("allow")));
     }},
    {"save_file", save_file},
    {"save_vault_backup", save_vault_backup},
    {"lock_vault",
     [](const ArgReader&) {
       agent::process_key_ring().clear();
       agent::process_signature_prompts().refuse_all();
       lock_browser();
       forget_document_text();
       if (const std::function<void()>& action = vault_locked_action()) action();
       return success(nullptr);
     }},
    {"load_settings", [](const ArgReader&) { return success(settings_to_json(load_settings())); }},
    {"save_settings",
     [](const ArgReader& args) {
       const json named = {
           {"clipboardClearSeconds", args.unsigned_integer("clipboardClearSeconds")},
           {"lockOnScreenLock", args.boolean("lockOnScreenLock")},
           {"lockBeforeSleep", args.boolean("lockBeforeSleep")},
           {"lockWhenIdle", args.boolean("lockWhenIdle")},
           {"idleLockMinutes", args.unsigned_integer("idleLockMinutes")}};
       Result<Settings> settings = settings_from_json(named);
       if (!settings.ok()) return failure(settings.error());
       const Status saved = save_settings(settings.value());
       return saved.ok() ? success(settings_to_json(settings.value())) : failure(saved.error());
     }},
    {"set_browser_pairings",
     [](const ArgReader& args) { return success(set_browser_pairings(args.objects("pairings"))); }},
    {"next_browser_request",
     [](const ArgReader&) {
       return failure("next_browser_request answers through the window's bridge only");
     },
     false,
     [](const ArgReader&, std::function<void(CommandAnswer)> done) {
       next_browser_request(std::move(done));
     }},
    {"answer_browser_request",
     [](const ArgReader& args) {
       const std::uint64_t id = args.unsigned_integer("id");
       return success(answer_browser_request(id, args.object("answer")));
     }},
}};

void on_vault_locked(std::function<void()> action) { vault_locked_action() = std::move(action); }

void on_file_save(std::function<CommandAnswer(const std::string& name, std::string content)> save) {
  file_save_action() = std::move(save);
}

bool runs_apart(std::string_view name) {
  const Command* command = find_command(name);
  return command != nullptr && command->runs_apart;
}

bool answers_later(std::string_view name) {
  const Command* command = find_command(name);
  return command != nullptr && command->run_later != nullptr;
}

void dispatch_later(std::string_view name, const json& args,
                    std::function<void(CommandAnswer)> done) {
  const Command* command = find_command(name);
  if (command == nullptr || command->run_later == nullptr) {
    done(dispatch(name, args));
    return;
  }
  if (!args.is_object()) {
    done(failure("invalid args for command `" + std::string(name) + "`: expected an object"));
    return;
  }
  try {
    command->run_later(ArgReader(name, args), std::move(done));
  } catch (const BadArgument& bad) {
    done(failure(bad.message));
  }
}

CommandAnswer dispatch(std::string_view name, const json& args) {
  const Command* command = find_command(name);
  if (command == nullptr) return not_found(name);
  if (!args.is_object()) {
    return failure("invalid args for command `" + std::string(name) + "`: expected an object");
  }
  try {
    return command->run(ArgReader(name, args));
  } catch (const BadArgument& bad) {
    return failure(bad.message);
  } catch (const Panic& p) {
    report_panic(p.what(), p.where());
    return failure("internal error in command " + std::string(name));
  } catch (const std::exception& e) {
    report_panic(e.what(), SourceLocation::current());
    return failure("internal error in command " + std::string(name));
  }
}

CommandAnswer handle_call(std::string_view name, std::string_view args_json) {
  if (find_command(name) == nullptr) return not_found(name);
  json args = json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) {
    return failure("invalid args for command `" + std::string(name) + "`: not valid JSON");
  }
  return dispatch(name, args);
}

}  // namespace lockwren
