#include "main/command_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/log_capture.h"
#include "web/bridge_relay.h"

namespace lockwren {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

std::string describe(const CommandAnswer& answer) {
  return answer.ok ? "ok " + answer.value.dump() : "error " + answer.error;
}

class CommandTableTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  testing::LogCapture log;
};

struct ArgCase {
  std::string name;
  std::string args;
  // The argument that the bridge must refuse, naming it; empty when all arguments must be read
  // and the command body reached.
  std::string refused_key;
};

// Each value under test stands before an argument that is bad on purpose, so that an accepted
// value shows as a refusal of the later key and no command body needs to run. Where the tested
// argument is the last one, the body runs.
const ArgCase kArgCases[] = {
    // string
    {"encrypt_data", R"({"data":"","key":5})", "key"},
    {"encrypt_data", R"({"data":"text","key":5})", "key"},
    {"encrypt_data", R"({"data":null,"key":5})", "data"},
    {"encrypt_data", R"({"data":7,"key":5})", "data"},
    {"encrypt_data", R"({"data":true,"key":5})", "data"},
    {"encrypt_data", R"({"data":["x"],"key":5})", "data"},
    {"encrypt_data", R"({"data":{"x":1},"key":5})", "data"},
    {"encrypt_data", R"({"key":5})", "data"},
    {"save_vault", R"({})", "data"},
    {"save_vault", R"({"data":1})", "data"},
    {"seal_vault", R"({"key":"k","salt":"s"})", "data"},
    {"seal_vault", R"({"data":"d","salt":"s"})", "key"},
    {"seal_vault", R"({"data":"d","key":"k"})", "salt"},
    {"seal_vault", R"({"data":"d","key":"k","salt":null})", "salt"},
    {"seal_vault", R"({"data":"d","key":"k","salt":"s","hold":5})", "hold"},
    {"seal_vault_changes", R"({"changes":"[]","length":0,"key":"k","salt":"s","hold":"h"})",
     "base"},
    {"seal_vault_changes", R"({"base":"b","changes":"[]","length":"0","key":"k"})", "length"},
    {"seal_vault_changes", R"({"base":"b","changes":"[]","length":0,"key":"k","salt":"s"})",
     "hold"},
    // boolean
    {"generate_password", R"({"length":8,"useUppercase":true,"useNumbers":"no"})", "useNumbers"},
    {"generate_password", R"({"length":8,"useUppercase":false,"useNumbers":"no"})", "useNumbers"},
    {"generate_password", R"({"length":8,"useUppercase":null,"useNumbers":"no"})", "useUppercase"},
    {"generate_password", R"({"length":8,"useUppercase":1,"useNumbers":"no"})", "useUppercase"},
    {"generate_password", R"({"length":8,"useUppercase":0,"useNumbers":"no"})", "useUppercase"},
    {"generate_password", R"({"length":8,"useUppercase":"true","useNumbers":"no"})",
     "useUppercase"},
    {"generate_password", R"({"length":8,"useNumbers":"no"})", "useUppercase"},
    // non-negative integer; useSymbols is missing, so no password is ever drawn
    {"generate_password", R"({"length":0,"useUppercase":true,"useNumbers":true})", "useSymbols"},
    {"generate_password",
     R"({"length":18446744073709551615,"useUppercase":true,"useNumbers":true})", "useSymbols"},
    {"generate_password", R"({"length":-1,"useUppercase":true,"useNumbers":true})", "length"},
    {"generate_password", R"({"length":-0,"useUppercase":true,"useNumbers":true})", "length"},
    {"generate_password", R"({"length":12.5,"useUppercase":true,"useNumbers":true})", "length"},
    {"generate_password", R"({"length":12.0,"useUppercase":true,"useNumbers":true})", "length"},
    {"generate_password", R"({"length":1e3,"useUppercase":true,"useNumbers":true})", "length"},
    {"generate_password", R"({"length":"12","useUppercase":true,"useNumbers":true})", "length"},
    {"generate_password",
     R"({"length":18446744073709551616,"useUppercase":true,"useNumbers":true})", "length"},
    {"generate_password", R"({"length":null,"useUppercase":true,"useNumbers":true})", "length"},
    {"generate_password", R"({"length":true,"useUppercase":true,"useNumbers":true})", "length"},
    {"generate_password", R"({})", "length"},
    // string or null, may be absent
    {"derive_key", R"({"password":"pw"})", ""},
    {"derive_key", R"({"password":"pw","salt":null})", ""},
    {"derive_key", R"({"password":"pw","salt":"c29tZXNhbHRzb21lc2FsdA"})", ""},
    {"derive_key", R"({"password":"pw","salt":5})", "salt"},
    {"derive_key", R"({"password":"pw","salt":false})", "salt"},
    {"derive_key", R"({"password":"pw","salt":["a"]})", "salt"},
    {"derive_key", R"({"password":"pw","salt":{}})", "salt"},
    {"derive_key", R"({"salt":5})", "password"},
    // order: the first bad argument in table order is the one named
    {"decrypt_data", R"({"encryptedData":5,"key":5})", "encryptedData"},
    {"decrypt_data", R"({"key":5,"encryptedData":5})", "encryptedData"},
    {"decrypt_data", R"({"encryptedData":"x","key":5})", "key"},
    {"generate_password", R"({"useUppercase":1,"useNumbers":1,"useSymbols":1,"length":-1})",
     "length"},
    // keys that a command does not name are ignored
    {"derive_key", R"({"password":"pw","salt":null,"pepper":5})", ""},
    {"encrypt_data", R"({"data":"x","key":5,"length":"z","encrypted_data":1})", "key"},
};

TEST_F(CommandTableTest, ArgumentsAreReadByTypeInTableOrderAndRefusalsLeaveNoLogLine) {
  for (const ArgCase& c : kArgCases) {
    SCOPED_TRACE(c.name + " " + c.args);
    const CommandAnswer answer = handle_call(c.name, c.args);
    if (c.refused_key.empty()) {
      EXPECT_FALSE(!answer.ok && answer.error.starts_with("invalid args")) << describe(answer);
      (void)log.lines();
    } else {
      ASSERT_FALSE(answer.ok) << describe(answer);
      EXPECT_THAT(answer.error,
                  StartsWith("invalid args `" + c.refused_key + "` for command `" + c.name + "`"));
      EXPECT_THAT(log.lines(), IsEmpty());
    }
  }
}

// The relay sends the commands that run apart or answer later beside its queue; it must name
// exactly those.
TEST(CommandsRunningApart, AreTheOnesTheRelayNamesAndTheKdbxReadIsOne) {
  const std::string_view relay = web::kBridgeRelayScript;
  const std::string_view list_start = "const APART = [";
  const std::size_t start = relay.find(list_start);
  ASSERT_NE(start, std::string_view::npos);
  const std::string_view list =
      relay.substr(start + list_start.size(), relay.find(']', start) - start - list_start.size());
  for (const Command& command : kCommands) {
    const bool named = list.find("'" + std::string(command.name) + "'") != std::string_view::npos;
    EXPECT_EQ(named, command.runs_apart || command.run_later != nullptr) << command.name;
    EXPECT_EQ(runs_apart(command.name), command.runs_apart) << command.name;
    EXPECT_EQ(answers_later(command.name), command.run_later != nullptr) << command.name;
  }
  EXPECT_TRUE(runs_apart("read_kdbx"));
  EXPECT_TRUE(answers_later("next_browser_request"));
  EXPECT_FALSE(runs_apart("no_such_command"));
}

TEST_F(CommandTableTest, NamesMatchExactly) {
  const std::string near_misses[] = {"Vault_exists",     "VAULT_EXISTS", "vault_exists ",
                                     " vault_exists",    "vaultExists",  "saveVault",
                                     "generatePassword", "vault-exists", "",
                                     "get_log_path\n"};
  for (const std::string& name : near_misses) {
    const CommandAnswer answer = handle_call(name, "{}");
    ASSERT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.error, "command " + name + " not found");
  }
  EXPECT_THAT(log.lines(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(home.vault_dir()));  // no body ran
}

TEST_F(CommandTableTest, ArgumentTextMustBeAJsonObject) {
  const std::string texts[] = {"[]", "null", "\"data\"", "5", "", "{", R"({"data":"x"} extra)"};
  for (const std::string name : {"vault_exists", "save_vault", "get_log_path"}) {
    for (const std::string& text : texts) {
      const CommandAnswer answer = handle_call(name, text);
      ASSERT_FALSE(answer.ok) << name << " " << text;
      EXPECT_THAT(answer.error, StartsWith("invalid args for command `" + name + "`"));
    }
  }
  EXPECT_THAT(log.lines(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(home.vault_file()));
}

TEST_F(CommandTableTest, StorageCommandsAnswerWithTheirJsonShapes) {
  const CommandAnswer absent = handle_call("vault_exists", "{}");
  ASSERT_TRUE(absent.ok);
  EXPECT_EQ(absent.value, nlohmann::json(false));

  const CommandAnswer missing = handle_call("load_vault", "{}");
  ASSERT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "Vault does not exist");  // the command's own text, unchanged

  const std::string text = R"({"salt":"s","encryptedData":"e"} )"
                           "\xE5\xAF\x86";
  const CommandAnswer saved =
      handle_call("save_vault", nlohmann::json{{"data", text}, {"extra", 1}}.dump());
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_TRUE(saved.value.is_null());

  const CommandAnswer present = handle_call("vault_exists", R"({"data":5})");
  ASSERT_TRUE(present.ok);
  EXPECT_EQ(present.value, nlohmann::json(true));

  const CommandAnswer loaded = handle_call("load_vault", "{}");
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.value, nlohmann::json(text));

  const CommandAnswer log_path = handle_call("get_log_path", "{}");
  ASSERT_TRUE(log_path.ok);
  EXPECT_EQ(log_path.value, nlohmann::json((home.log_dir() / "lockwren.log").native()));

  const std::string vault = home.vault_file().native();
  EXPECT_THAT(log.lines(),
              ElementsAre(testing::info_line("vault_exists: " + vault + " -> false"),
                          testing::info_line("Loading vault from: \"" + vault + "\""),
                          testing::info_line("Vault file does not exist"),
                          testing::info_line("Saving vault to: \"" + vault + "\""),
                          testing::info_line("Vault saved successfully"),
                          testing::info_line("vault_exists: " + vault + " -> true"),
                          testing::info_line("Loading vault from: \"" + vault + "\""),
                          testing::info_line("Log path: " + log_path.value.get<std::string>())));
}

}  // namespace
}  // namespace lockwren
