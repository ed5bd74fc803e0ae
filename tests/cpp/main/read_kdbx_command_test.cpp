#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "crypto/base64.h"
#include "main/command_table.h"
#include "testing/files.h"
#include "testing/log_capture.h"

namespace lockwren {
namespace {

using ::testing::ElementsAre;

const std::filesystem::path kFixtures = LOCKWREN_KDBX_FIXTURES;

std::string base64_of(const std::string& name) {
  return crypto::base64::encode_padded(testing::read_file(kFixtures / name));
}

class ReadKdbxCommandTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  testing::LogCapture log;
};

TEST_F(ReadKdbxCommandTest, AnswersTheEntriesAndLogsNoSecret) {
  const nlohmann::json args = {{"data", base64_of("kdbx4-keyfile-xml-v2.kdbx")},
                               {"password", "correct horse 电池"},
                               {"keyFile", base64_of("keys/xml-v2.keyx")}};
  const CommandAnswer read = handle_call("read_kdbx", args.dump());
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.value["entries"].size(), 3u);
  EXPECT_EQ(read.value["attachmentsLeftOut"], 1);

  const CommandAnswer wrong =
      handle_call("read_kdbx", nlohmann::json{{"data", args["data"]}, {"password", "x"}}.dump());
  ASSERT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.error, "数据库密码错误或文件已损坏");

  EXPECT_THAT(log.lines(), ElementsAre(testing::info_line("read_kdbx called"),
                                       testing::info_line("KDBX database read: 3 entries"),
                                       testing::info_line("read_kdbx called"),
                                       testing::error_line("Failed to read KDBX database: "
                                                           "数据库密码错误或文件已损坏")));
}

TEST_F(ReadKdbxCommandTest, RefusesTextsThatAreNoFiles) {
  struct Case {
    nlohmann::json args;
    const char* error;
  };
  const std::string over_32_mib(crypto::base64::padded_length(32u * 1024 * 1024) + 4, 'A');
  const Case cases[] = {
      {{{"data", "not base64"}, {"password", ""}}, "数据库密码错误或文件已损坏"},
      {{{"data", over_32_mib}, {"password", ""}}, "数据库文件超过 32 MiB"},
      {{{"data", base64_of("kdbx3-twofish.kdbx")}, {"password", ""}, {"keyFile", "%%"}},
       "无法读取密钥文件"},
      {{{"data", base64_of("kdbx3-twofish.kdbx")}, {"password", ""}, {"keyFile", nullptr}},
       "不支持 Twofish 加密的数据库"},
  };
  for (const Case& c : cases) {
    const CommandAnswer answer = handle_call("read_kdbx", c.args.dump());
    ASSERT_FALSE(answer.ok) << c.error;
    EXPECT_EQ(answer.error, c.error);
  }
  const CommandAnswer no_password = handle_call("read_kdbx", R"({"data":""})");
  ASSERT_FALSE(no_password.ok);
  EXPECT_THAT(no_password.error, ::testing::HasSubstr("password"));
}

}  // namespace
}  // namespace lockwren
