// The command table's reading of arguments: the first byte picks one of the eight commands, the
// rest is the argument object's JSON text as the bridge would hand it over. No input may crash,
// raise an internal error or produce an answer that cannot travel back as JSON, and whatever
// encrypt_data answers must decrypt to the data again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "crypto/base64.h"
#include "crypto/salt_text.h"
#include "main/command_table.h"

namespace {

using nlohmann::json;

// Longer passwords only take longer; their memory is the one limit the command does not guard.
constexpr std::uint64_t kMaxPasswordLength = 4096;

std::filesystem::path scratch_home;

void remove_scratch_home() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_home, ignored);
}

// Whether derive_key would go on to Argon2 (19 MiB, two passes) with these arguments: the salt is
// absent or null, or acceptable and at least 8 bytes long. Those calls are skipped; all the others
// fail before hashing.
bool would_hash(const json& args) {
  const auto password = args.find("password");
  if (password == args.end() || !password->is_string()) return false;
  const auto salt = args.find("salt");
  if (salt == args.end() || salt->is_null()) return true;
  if (!salt->is_string()) return false;
  const std::string& text = salt->get_ref<const std::string&>();
  std::string bytes;
  return lockwren::crypto::check_salt_text(text).ok() &&
         lockwren::crypto::base64::decode_unpadded(text, bytes).ok() && bytes.size() >= 8;
}

bool too_long_to_generate(const json& args) {
  const auto length = args.find("length");
  return length != args.end() && length->is_number_unsigned() &&
         length->get<std::uint64_t>() > kMaxPasswordLength;
}

bool skipped(std::string_view name, std::string_view args_text) {
  const json args = json::parse(args_text, nullptr, /*allow_exceptions=*/false);
  if (!args.is_object()) return false;
  if (name == "derive_key") return would_hash(args);
  if (name == "generate_password") return too_long_to_generate(args);
  return false;
}

void check_answer(std::string_view name, std::string_view args_text,
                  const lockwren::CommandAnswer& answer) {
  if (!answer.ok) {
    // An internal error means a command body threw: a bug whatever the input.
    if (answer.error.empty() || answer.error.starts_with("internal error in command")) std::abort();
    if (lockwren::utf8::validate(answer.error)) std::abort();
    return;
  }
  // Throws (and so crashes the run) on a string that is not UTF-8.
  (void)answer.value.dump(-1, ' ', false, json::error_handler_t::strict);

  if (name == "encrypt_data") {
    const json args = json::parse(args_text);
    const json round_trip = {{"encryptedData", answer.value}, {"key", args.at("key")}};
    const lockwren::CommandAnswer back = lockwren::dispatch("decrypt_data", round_trip);
    if (!back.ok || back.value != args.at("data")) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // save_vault writes below HOME: give it a scratch home, in memory where there is one.
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                         ? "/dev/shm"
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / "lockwren-fuzz-XXXXXX").native();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  scratch_home = pattern;
  ::setenv("HOME", scratch_home.c_str(), 1);
  std::atexit(remove_scratch_home);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view name = lockwren::kCommands[data[0] % lockwren::kCommands.size()].name;
  const std::string_view args_text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (skipped(name, args_text)) return -1;  // keep it out of the corpus
  check_answer(name, args_text, lockwren::handle_call(name, args_text));
  return 0;
}
