#include "agent/agent_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/agent_framing.h"
#include "agent/agent_test_support.h"
#include "agent/ssh_wire.h"

namespace lockwren::agent {
namespace {

using testing::agent_key;

SshKey fixture_key(const std::string& name) { return read_private_key(agent_key(name)).value(); }

std::vector<RingEntry> two_servers(bool confirm_second) {
  std::vector<RingEntry> entries;
  entries.push_back({fixture_key("ed25519"), "web-01", false});
  entries.push_back({fixture_key("rsa2048"), "db-01", confirm_second});
  return entries;
}

std::string sign_request(const std::string& blob, const std::string& data, std::uint32_t flags) {
  std::string out;
  put_byte(out, kSignRequest);
  put_string(out, blob);
  put_string(out, data);
  put_uint32(out, flags);
  return out;
}

const ConfirmSignature kNoPrompt;

TEST(AgentProtocol, ListsTheRingsKeysWithTheServerNames) {
  KeyRing ring;
  ring.replace(two_servers(false));
  const std::string answer =
      answer_request(std::string(1, static_cast<char>(kRequestIdentities)), ring, "ssh", kNoPrompt);
  WireReader in(answer);
  EXPECT_EQ(in.byte(), kIdentitiesAnswer);
  ASSERT_EQ(in.uint32(), 2u);
  EXPECT_EQ(in.string(), fixture_key("ed25519").public_blob());
  EXPECT_EQ(in.string(), "web-01");
  EXPECT_EQ(in.string(), fixture_key("rsa2048").public_blob());
  EXPECT_EQ(in.string(), "db-01");
  EXPECT_TRUE(in.at_end() && !in.failed());

  ring.clear();
  const std::string locked =
      answer_request(std::string(1, static_cast<char>(kRequestIdentities)), ring, "ssh", kNoPrompt);
  EXPECT_EQ(locked, std::string("\x0c\0\0\0\0", 5));
}

TEST(AgentProtocol, SignsWithAListedKeyOnly) {
  KeyRing ring;
  ring.replace(two_servers(false));
  const std::string blob = fixture_key("ed25519").public_blob();
  const std::string answer =
      answer_request(sign_request(blob, "session", 0), ring, "ssh", kNoPrompt);
  WireReader in(answer);
  ASSERT_EQ(in.byte(), kSignResponse);
  WireReader signature(in.string());
  EXPECT_EQ(signature.string(), "ssh-ed25519");
  EXPECT_EQ(signature.string().size(), 64u);

  const std::string other = fixture_key("ecdsa256").public_blob();
  EXPECT_EQ(answer_request(sign_request(other, "session", 0), ring, "ssh", kNoPrompt),
            failure_answer());
  ring.clear();
  EXPECT_EQ(answer_request(sign_request(blob, "session", 0), ring, "ssh", kNoPrompt),
            failure_answer());
}

TEST(AgentProtocol, EverythingButListingAndSigningFails) {
  KeyRing ring;
  ring.replace(two_servers(false));
  const std::string blob = fixture_key("ed25519").public_blob();
  const std::string request = sign_request(blob, "session", 0);
  const struct {
    std::string what;
    std::string message;
  } cases[] = {
      {"an empty message", ""},
      {"add identity", std::string(1, '\x11') + request.substr(1)},
      {"remove identity", "\x12" + request.substr(1, 4 + blob.size())},
      {"remove all identities", "\x13"},
      {"lock", std::string("\x16\0\0\0\x01x", 6)},
      {"unlock", std::string("\x17\0\0\0\x01x", 6)},
      {"add constrained identity", "\x19"},
      {"an extension", std::string("\x1b\0\0\0\x05query", 10)},
      {"an unknown type", "\xff"},
      {"SSH-1 identities", "\x01"},
      {"a listing with trailing bytes", "\x0bx"},
      {"a sign request cut short", request.substr(0, request.size() - 2)},
      {"a sign request with trailing bytes", request + "x"},
      {"a sign request whose key length runs past the end", "\x0d\xff\xff\xff\xff"},
      {"an RSA sign request for SHA-1",
       sign_request(fixture_key("rsa2048").public_blob(), "session", 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer_request(c.message, ring, "ssh", kNoPrompt), failure_answer()) << c.what;
  }
  EXPECT_EQ(ring.identities().size(), 2u);
}

TEST(AgentProtocol, AKeyThatAsksFirstSignsOnlyWhenAllowed) {
  KeyRing ring;
  ring.replace(two_servers(true));
  const std::string request =
      sign_request(fixture_key("rsa2048").public_blob(), "session", kRsaSha2_256);
  std::vector<std::string> asked;
  const auto answering = [&asked](bool allow) -> ConfirmSignature {
    return [&asked, allow](const std::string& comment, const std::string& program) {
      asked.push_back(comment + " " + program);
      return allow;
    };
  };
  EXPECT_EQ(answer_request(request, ring, "/usr/bin/ssh", answering(false)), failure_answer());
  EXPECT_EQ(answer_request(request, ring, "/usr/bin/ssh", answering(true))[0], kSignResponse);
  EXPECT_EQ(answer_request(request, ring, "/usr/bin/ssh", kNoPrompt), failure_answer());
  EXPECT_EQ(asked, (std::vector<std::string>{"db-01 /usr/bin/ssh", "db-01 /usr/bin/ssh"}));

  // The key that does not ask signs without a prompt.
  const std::string plain = sign_request(fixture_key("ed25519").public_blob(), "s", 0);
  EXPECT_EQ(answer_request(plain, ring, "/usr/bin/ssh", answering(false))[0], kSignResponse);
  EXPECT_EQ(asked.size(), 2u);
}

TEST(FrameReader, HandsOutWholeMessagesHoweverTheBytesArrive) {
  const std::string stream = frame("first") + frame("") + frame(std::string(5000, 'x'));
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
    FrameReader reader;
    std::vector<std::string> messages;
    std::string message;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      const std::string chunk = stream.substr(at, piece);
      reader.feed(chunk.data(), chunk.size());
      while (reader.next(message) == FrameReader::Next::kMessage) messages.push_back(message);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"first", "", std::string(5000, 'x')}))
        << "pieces of " << piece;
    EXPECT_FALSE(reader.has_partial());
  }
}

TEST(FrameReader, RefusesALengthPastTheBound) {
  std::string message;
  FrameReader at_bound;
  std::string header;
  put_uint32(header, static_cast<std::uint32_t>(kMaxMessageLength));
  at_bound.feed(header.data(), header.size());
  EXPECT_EQ(at_bound.next(message), FrameReader::Next::kNeedMore);

  FrameReader past;
  header.clear();
  put_uint32(header, static_cast<std::uint32_t>(kMaxMessageLength + 1));
  past.feed(header.data(), header.size());
  EXPECT_EQ(past.next(message), FrameReader::Next::kTooLong);
}

}  // namespace
}  // namespace lockwren::agent
