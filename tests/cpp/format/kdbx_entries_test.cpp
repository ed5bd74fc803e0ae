#include "format/kdbx_entries.h"

#include <gtest/gtest.h>

#include <string>

#include "format/digest.h"
#include "format/kdbx_errors.h"
#include "format/kdbx_key.h"
#include "format/kdbx_payload.h"
#include "testing/gzip.h"
#include "testing/hex.h"

namespace lockwren::format {
namespace {

Result<KdbxContent> read_plain(const std::string& xml) {
  InnerStreamCipher none(InnerStream::none, "");
  return read_entries(xml, none);
}

std::string document(const std::string& meta, const std::string& groups) {
  return "<?xml version=\"1.0\"?><KeePassFile><Meta>" + meta + "</Meta><Root><Group><Name>Root" +
         "</Name>" + groups + "</Group></Root></KeePassFile>";
}

std::string entry(const std::string& title, const std::string& password,
                  const std::string& more = "") {
  return "<Entry><String><Key>Title</Key><Value>" + title +
         "</Value></String><String><Key>Password</Key><Value>" + password + "</Value></String>" +
         more + "</Entry>";
}

// Entity declarations live in a document type declaration; a document with one is refused
// whole, so neither an expanding entity nor an external one is ever read.
TEST(KdbxEntries, RefusesDocumentsThatDeclareEntities) {
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE KeePassFile [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>";
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE KeePassFile [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>";
  for (const std::string& head : {laughs, external}) {
    const std::string xml = head + "<KeePassFile><Root><Group>" + entry("&c;&x;", "p") +
                            "</Group></Root></KeePassFile>";
    Result<KdbxContent> read = read_plain(xml);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), kWrongPasswordOrDamaged);
  }
}

// Groups nested deeper than the bound are refused; a text longer than libxml2's default limit
// (a KDBX 3.1 attachment of a few megabytes, in Base64) is read.
TEST(KdbxEntries, DepthIsBoundedButLongTextsAreRead) {
  auto nested = [](int depth) {
    std::string groups;
    for (int i = 0; i < depth; ++i) groups += "<Group><Name>g</Name>";
    groups += entry("deep", "p");
    for (int i = 0; i < depth; ++i) groups += "</Group>";
    return groups;
  };
  EXPECT_FALSE(read_plain(document("", nested(300))).ok());
  Result<KdbxContent> within = read_plain(document("", nested(200)));
  ASSERT_TRUE(within.ok());
  EXPECT_EQ(within.value().entries.at(0).group, "g");

  const std::string attachment =
      "<Binaries><Binary ID=\"0\">" + std::string(12u << 20, 'A') + "</Binary></Binaries>";
  Result<KdbxContent> large = read_plain(document(attachment, entry("t", "p")));
  ASSERT_TRUE(large.ok());
  EXPECT_EQ(large.value().entries.size(), 1u);
}

TEST(KdbxEntries, TheRecycleBinIsSkippedOnlyWhileItIsOn) {
  const std::string bin = "<Group><UUID>AAECAwQFBgcICQoLDA0ODw==</UUID><Name>Bin</Name>" +
                          entry("gone", "x") + "</Group>";
  const std::string on =
      "<RecycleBinEnabled>True</RecycleBinEnabled><RecycleBinUUID>AAECAwQFBgcICQoLDA0ODw=="
      "</RecycleBinUUID>";
  const std::string off =
      "<RecycleBinEnabled>False</RecycleBinEnabled><RecycleBinUUID>AAECAwQFBgcICQoLDA0ODw=="
      "</RecycleBinUUID>";
  Result<KdbxContent> with_bin_on = read_plain(document(on, entry("kept", "y") + bin));
  ASSERT_TRUE(with_bin_on.ok());
  ASSERT_EQ(with_bin_on.value().entries.size(), 1u);
  EXPECT_EQ(with_bin_on.value().entries[0].title, "kept");
  Result<KdbxContent> with_bin_off = read_plain(document(off, bin));
  ASSERT_TRUE(with_bin_off.ok());
  ASSERT_EQ(with_bin_off.value().entries.size(), 1u);
  EXPECT_EQ(with_bin_off.value().entries[0].group, "Bin");
}

// Twelve password changes keep the ten latest, newest first, each dated by the version that
// replaced it; versions that kept the password (a changed title) add nothing.
TEST(KdbxEntries, HistoryKeepsTheTenLatestPasswordChanges) {
  auto version = [](const std::string& password, int day) {
    return "<Entry><Times><LastModificationTime>2024-01-" + std::string(day < 10 ? "0" : "") +
           std::to_string(day) +
           "T00:00:00Z</LastModificationTime></Times><String><Key>Password</Key><Value>" +
           password + "</Value></String></Entry>";
  };
  std::string history = "<History>";
  for (int i = 1; i <= 12; ++i) history += version("p" + std::to_string(i), i);
  history += version("p12", 13) + "</History>";
  const std::string times =
      "<Times><LastModificationTime>2024-01-20T00:00:00Z</LastModificationTime></Times>";
  Result<KdbxContent> read = read_plain(document("", entry("t", "now", times + history)));
  ASSERT_TRUE(read.ok());
  const std::vector<OldPassword>& old = read.value().entries.at(0).history;
  ASSERT_EQ(old.size(), kMaxHistory);
  EXPECT_EQ(old[0].password, "p12");
  EXPECT_EQ(old[0].changed_at, 1705708800000);  // 2024-01-20, when "now" replaced it
  EXPECT_EQ(old[1].password, "p11");
  EXPECT_EQ(old[1].changed_at, 1705017600000);  // 2024-01-12, p12's first version
  EXPECT_EQ(old[9].password, "p3");
}

TEST(KdbxEntries, KeePassXCsSeedAndSettingsBecomeAKeyUri) {
  struct Case {
    const char* settings;
    const char* uri;
  };
  const Case cases[] = {
      {"", "otpauth://totp/a%20b?secret=ABCDEFGH&period=30&digits=6"},
      {"60;8", "otpauth://totp/a%20b?secret=ABCDEFGH&period=60&digits=8"},
      {"30;S", "otpauth://totp/a%20b?secret=ABCDEFGH&period=30&encoder=steam"},
  };
  for (const Case& c : cases) {
    const std::string fields =
        "<String><Key>TOTP Seed</Key><Value>ABCD EFGH</Value></String>"
        "<String><Key>TOTP Settings</Key><Value>" +
        std::string(c.settings) + "</Value></String>";
    Result<KdbxContent> read = read_plain(document("", entry("a b", "p", fields)));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().entries.at(0).otp, c.uri) << c.settings;
    EXPECT_EQ(read.value().entries.at(0).notes, "") << c.settings;
  }
}

TEST(KdbxEntries, RefusesProtectedValuesThatAreNotBase64) {
  InnerStreamCipher salsa(InnerStream::salsa20, "key");
  const std::string xml = document("", entry("t", "",
                                             "<String><Key>X</Key><Value Protected=\"True\">"
                                             "not base64!</Value></String>"));
  EXPECT_FALSE(read_entries(xml, salsa).ok());
}

TEST(KdbxPayload, GunzipStopsAtItsLimitAndAtACutStream) {
  const std::string zeros(1 << 20, '\0');
  const std::string gz = testing::gzip(zeros);  // about a kilobyte
  Result<crypto::SecretString> whole = gunzip(gz);
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(whole.value().bytes(), zeros);
  EXPECT_FALSE(gunzip(gz, 64 * 1024).ok());
  EXPECT_FALSE(gunzip(gz.substr(0, gz.size() - 9)).ok());
}

TEST(KdbxKeyFile, EachFormGivesItsKey) {
  const std::string bytes32(32, 'k');
  struct Case {
    const char* what;
    std::string file;
    std::string key;  // hex
  };
  const std::string not_quite_hex(63, 'a');
  const Case cases[] = {
      {"32 bytes as they are", bytes32, testing::to_hex(bytes32)},
      {"64 hex digits", std::string(64, 'A'), std::string(64, 'a')},
      {"anything else is hashed", not_quite_hex, testing::to_hex(sha256(not_quite_hex))},
  };
  for (const Case& c : cases) {
    Result<crypto::SecretString> key = key_file_key(c.file);
    ASSERT_TRUE(key.ok()) << c.what;
    EXPECT_EQ(testing::to_hex(key.value().bytes()), c.key) << c.what;
  }
  Result<crypto::SecretString> unknown_version = key_file_key(
      "<KeyFile><Meta><Version>3.0</Version></Meta><Key><Data>AA==</Data></Key>"
      "</KeyFile>");
  ASSERT_FALSE(unknown_version.ok());
  EXPECT_EQ(unknown_version.error(), kKeyFileUnreadable);
}

}  // namespace
}  // namespace lockwren::format
