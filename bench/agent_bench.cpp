// The SSH agent at 10,000 server records with Ed25519 keys: one sign request over the agent's
// own socket, from the request's first byte to the answer's last (the last key of the ring, so
// the whole ring is looked through), and the handover of all the keys that follows an unlock.
// Wall time: the request crosses two threads.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/agent_framing.h"
#include "agent/agent_protocol.h"
#include "agent/agent_server.h"
#include "agent/key_ring.h"
#include "agent/ssh_key.h"
#include "agent/ssh_wire.h"

namespace {

using namespace lockwren::agent;

constexpr int kRecords = 10'000;

std::vector<std::string> key_texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> made;
    for (int i = 0; i < kRecords; ++i) {
      made.push_back(openssh_private_text(generate_ed25519_key(), "server-" + std::to_string(i)));
    }
    return made;
  }();
  return texts;
}

std::vector<RingEntry> ring_entries() {
  std::vector<RingEntry> entries;
  int i = 0;
  for (const std::string& text : key_texts()) {
    entries.push_back({read_private_key(text).value(), "server-" + std::to_string(i++), false});
  }
  return entries;
}

void BM_AgentSignEd25519Over10kRecords(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "lockwren-bench-XXXXXX").native();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  const std::filesystem::path socket_path = std::filesystem::path(pattern) / "ssh-agent.sock";
  KeyRing ring;
  ring.replace(ring_entries());
  const std::string last_blob = ring.identities().back().public_blob;
  auto server = AgentServer::start(socket_path, ring, {});
  if (!server.ok()) std::abort();

  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();

  std::string request;
  put_byte(request, kSignRequest);
  put_string(request, last_blob);
  put_string(request, std::string(150, 's'));  // about what ssh has signed in a login
  put_uint32(request, 0);
  const std::string framed = frame(request);
  std::string reply(4096, '\0');
  for (auto _ : state) {
    if (::send(fd, framed.data(), framed.size(), 0) != static_cast<ssize_t>(framed.size())) {
      std::abort();
    }
    std::size_t got = 0;
    std::size_t want = 4;
    while (got < want) {
      const ssize_t n = ::recv(fd, reply.data() + got, reply.size() - got, 0);
      if (n <= 0) std::abort();
      got += static_cast<std::size_t>(n);
      if (got >= 4 && want == 4) {
        WireReader header(std::string_view(reply).substr(0, 4));
        want = 4 + header.uint32();
      }
    }
    if (reply[4] != static_cast<char>(kSignResponse)) std::abort();
  }
  ::close(fd);
  server.value().reset();
  std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_AgentSignEd25519Over10kRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AgentKeyHandover10kRecords(benchmark::State& state) {
  key_texts();
  KeyRing ring;
  for (auto _ : state) ring.replace(ring_entries());
}
BENCHMARK(BM_AgentKeyHandover10kRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
