#include "agent/agent_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "agent/agent_framing.h"
#include "agent/agent_test_support.h"
#include "testing/test_env.h"

namespace lockwren::agent {
namespace {

using testing::agent_key;
using testing::agent_key_path;
using testing::run_tool;

class AgentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    socket_ = dir_.path() / "ssh-agent.sock";
    std::vector<RingEntry> entries;
    for (const char* name : {"ed25519", "ecdsa384", "rsa2048"}) {
      entries.push_back({read_private_key(agent_key(name)).value(), name, false});
    }
    ring_.replace(std::move(entries));
    Result<std::unique_ptr<AgentServer>> started = AgentServer::start(socket_, ring_, {});
    ASSERT_TRUE(started.ok()) << started.error();
    server_ = std::move(started).value();
  }

  testing::ToolRun ssh_add(const std::string& options) {
    return run_tool("SSH_AUTH_SOCK=" + socket_.native() + " ssh-add " + options);
  }

  // Sends raw bytes on a fresh connection and answers what came back before the agent hung up
  // or the reply was complete.
  std::string exchange(const std::string& bytes, bool close_after_send) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_.c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    if (close_after_send) ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[256];
    ssize_t n = 0;
    while (reply.size() < 5 && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
      reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
  }

  testing::TempHome dir_;
  std::filesystem::path socket_;
  KeyRing ring_;
  std::unique_ptr<AgentServer> server_;
};

TEST_F(AgentServerTest, SshAddListsExactlyTheRingsKeys) {
  struct stat info {};
  ASSERT_EQ(::lstat(socket_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const testing::ToolRun listed = ssh_add("-l");
  EXPECT_EQ(listed.status, 0) << listed.output;
  const auto line = [](const std::string& name, const std::string& comment) {
    std::string fixture = agent_key(name + ".fingerprint");
    return fixture.replace(fixture.find(" fixture "), 9, " " + comment + " ");
  };
  EXPECT_EQ(listed.output,
            line("ed25519", "ed25519") + line("ecdsa384", "ecdsa384") + line("rsa2048", "rsa2048"));

  ring_.clear();
  const testing::ToolRun locked = ssh_add("-l");
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.output, "The agent has no identities.\n");
}

TEST_F(AgentServerTest, RefusesToAddOrRemoveKeys) {
  const testing::ToolRun added = ssh_add(agent_key_path("ecdsa256").native());
  EXPECT_NE(added.status, 0) << added.output;
  EXPECT_NE(ssh_add("-D").status, 0);
  EXPECT_NE(ssh_add("-d " + agent_key_path("ed25519.pub").native()).status, 0);
  EXPECT_EQ(ring_.identities().size(), 3u);
}

TEST_F(AgentServerTest, MalformedFramesGetAFailureAndTheAgentGoesOn) {
  const std::string failure = frame(failure_answer());
  EXPECT_EQ(exchange(std::string("\xff\xff\xff\xff", 4), false), failure);
  EXPECT_EQ(exchange(frame("\x63"), false), failure);
  EXPECT_EQ(exchange(frame(std::string(1, '\x0d')), false), failure);
  EXPECT_EQ(exchange(std::string("\0\0\0\x10\x0b", 5), true), "");  // cut short, then hung up
  EXPECT_EQ(exchange(std::string("\0\0", 2), true), "");
  EXPECT_EQ(ssh_add("-l").status, 0);
}

// The folder alone keeps others out; with it and the socket opened up here, the peer check
// still hangs up on another user's connection before reading it. Needs root, to be another user.
TEST_F(AgentServerTest, APeerOfAnotherUserIsHungUpOnUnread) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  for (std::filesystem::path dir = socket_.parent_path(); dir != "/"; dir = dir.parent_path()) {
    if (dir.native().starts_with(dir_.outside().native())) ::chmod(dir.c_str(), 0755);
  }
  ::chmod(socket_.c_str(), 0666);
  const std::string reply = testing::run_in_child([this] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("no setuid");
    return exchange(frame(std::string(1, static_cast<char>(kRequestIdentities))), false);
  });
  EXPECT_EQ(reply, "");
  EXPECT_EQ(
      exchange(frame(std::string(1, static_cast<char>(kRequestIdentities))), false).substr(4, 1),
      std::string(1, static_cast<char>(kIdentitiesAnswer)));
}

TEST(AgentServer, ReplacesAStaleSocketAndRemovesItsOwnAtTheEnd) {
  const testing::TempHome dir;
  const auto path = dir.path() / "ssh-agent.sock";
  KeyRing ring;
  { auto first = AgentServer::start(path, ring, {}); }
  EXPECT_FALSE(std::filesystem::exists(path));
  {
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
  }
  auto second = AgentServer::start(path, ring, {});
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(run_tool("SSH_AUTH_SOCK=" + path.native() + " ssh-add -l").status, 1);
}

}  // namespace
}  // namespace lockwren::agent
