#include "main/command_table.h"

#include <cstdint>
#include <optional>

#include "crypto/key_derivation.h"
#include "crypto/password_generator.h"
#include "crypto/vault_cipher.h"
#include "main/panic.h"
#include "storage/vault_file_store.h"

namespace lockwren {
namespace {

using nlohmann::json;

// An argument that could not be read; carries the bridge's message.
struct BadArgument {
  std::string message;
};

class ArgReader {
 public:
  ArgReader(std::string_view command, const json& args) : command_(command), args_(args) {}

  std::string string(const char* key) const {
    const json* v = find(key);
    if (v == nullptr || !v->is_string()) fail(key, "expected a string", v);
    return v->get<std::string>();
  }

  bool boolean(const char* key) const {
    const json* v = find(key);
    if (v == nullptr || !v->is_boolean()) fail(key, "expected a boolean", v);
    return v->get<bool>();
  }

  std::uint64_t unsigned_integer(const char* key) const {
    const json* v = find(key);
    if (v == nullptr || !v->is_number_unsigned()) fail(key, "expected a non-negative integer", v);
    return v->get<std::uint64_t>();
  }

  // Absent and null read the same: no value.
  std::optional<std::string> optional_string(const char* key) const {
    const json* v = find(key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    if (!v->is_string()) fail(key, "expected a string or null", v);
    return v->get<std::string>();
  }

 private:
  const json* find(const char* key) const {
    const auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
  }

  [[noreturn]] void fail(const char* key, const char* expected, const json* value) const {
    std::string message = "invalid args `";
    message.append(key).append("` for command `").append(command_).append("`: ");
    if (value == nullptr) {
      message.append("missing required key ").append(key);
    } else {
      message.append(expected).append(", found ").append(value->type_name());
    }
    throw BadArgument{message};
  }

  std::string_view command_;
  const json& args_;
};

CommandAnswer success(json value) { return CommandAnswer{true, std::move(value), {}}; }
CommandAnswer failure(std::string error) { return CommandAnswer{false, nullptr, std::move(error)}; }

template <class T, class ToJson>
CommandAnswer from_result(Result<T> result, ToJson to_json) {
  if (!result.ok()) return failure(result.error());
  return success(to_json(std::move(result).value()));
}

CommandAnswer run_command(std::string_view name, const ArgReader& args) {
  const auto as_string = [](std::string s) { return json(std::move(s)); };
  if (name == "vault_exists") return success(storage::vault_exists());
  if (name == "load_vault") return from_result(storage::load_vault(), as_string);
  if (name == "save_vault") {
    const std::string data = args.string("data");
    return from_result(storage::save_vault(data), [](Unit) { return json(nullptr); });
  }
  if (name == "get_log_path") return success(storage::get_log_path());
  if (name == "derive_key") {
    const std::string password = args.string("password");
    const std::optional<std::string> salt = args.optional_string("salt");
    return from_result(crypto::derive_key(password, salt),
                       [](std::pair<std::string, std::string> p) {
                         return json::array({std::move(p.first), std::move(p.second)});
                       });
  }
  if (name == "encrypt_data") {
    const std::string data = args.string("data");
    const std::string key = args.string("key");
    return from_result(crypto::encrypt_data(data, key), as_string);
  }
  if (name == "decrypt_data") {
    const std::string encrypted = args.string("encryptedData");
    const std::string key = args.string("key");
    return from_result(crypto::decrypt_data(encrypted, key), as_string);
  }
  // generate_password: the name was checked against the table before we got here.
  const std::uint64_t length = args.unsigned_integer("length");
  const bool upper = args.boolean("useUppercase");
  const bool numbers = args.boolean("useNumbers");
  const bool symbols = args.boolean("useSymbols");
  return from_result(crypto::generate_password(length, upper, numbers, symbols), as_string);
}

bool is_command(std::string_view name) {
  for (const auto known : kCommandNames) {
    if (known == name) return true;
  }
  return false;
}

}  // namespace

CommandAnswer dispatch(std::string_view name, const json& args) {
  if (!is_command(name)) return failure("command " + std::string(name) + " not found");
  if (!args.is_object()) {
    return failure("invalid args for command `" + std::string(name) + "`: expected an object");
  }
  try {
    return run_command(name, ArgReader(name, args));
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
  if (!is_command(name)) return failure("command " + std::string(name) + " not found");
  json args = json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) {
    return failure("invalid args for command `" + std::string(name) + "`: not valid JSON");
  }
  return dispatch(name, args);
}

}  // namespace lockwren
