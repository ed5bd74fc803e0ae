// Costs of the crypto commands, each next to the library or tool underneath it.
//
//   cmake -S . -B BUILD -DCMAKE_BUILD_TYPE=Release && cmake --build BUILD --target lockwren_bench
//   BUILD/bench/lockwren_bench --benchmark_filter='DeriveKey|Argon2Cli|EncryptDecrypt|RawAesGcm'
//
// BM_DeriveKeyBesideReferences is the one to quote for derive_key: it takes turns with the
// references inside every round, so a busy machine slows all of them alike.
//
// The first two rounds of a large text pay for fresh pages (the allocator keeps them afterwards);
// add --benchmark_min_time=3 for the steady state of a long-running process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/argon2id.h"
#include "crypto/base64.h"
#include "crypto/key_derivation.h"
#include "crypto/vault_cipher.h"

extern char** environ;

namespace {

constexpr const char* kPassword = "correct horse battery staple";
constexpr const char* kRawSalt = "somesaltsomesalt";
constexpr const char* kSaltText = "c29tZXNhbHRzb21lc2FsdA";

// One field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// How far one derive_key call lifts the resident set above where it stood before the call.
// Writing 5 to clear_refs resets the peak (VmHWM) to the current size.
double derive_key_peak_increase_mib() {
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kib("VmRSS");
  benchmark::DoNotOptimize(lockwren::crypto::derive_key(kPassword, std::string(kSaltText)));
  const long peak = status_kib("VmHWM");
  return static_cast<double>(peak - before) / 1024.0;
}

void BM_DeriveKey(benchmark::State& state) {
  const std::optional<std::string> salt = std::string(kSaltText);
  for (auto _ : state) {
    auto result = lockwren::crypto::derive_key(kPassword, salt);
    if (!result) state.SkipWithError(result.error().c_str());
    benchmark::DoNotOptimize(result);
  }
  state.counters["peak_rss_increase_MiB"] = derive_key_peak_increase_mib();
}
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Elapsed {
  double wall_ms;
  double cpu_ms;  // of this thread: what the machine's other load does not add to
};

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <typename Work>
Elapsed elapsed(Work work) {
  const double cpu_start = thread_cpu_ms();
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(end - start).count(),
          thread_cpu_ms() - cpu_start};
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// derive_key with a new vault's 16-byte salt beside the fastest Argon2id on this machine,
// libsodium's crypto_pwhash, and beside libargon2's portable build, both with the same
// parameters and output. Each round runs the three in turn, starting with a different one each
// time. Counters: the medians of the wall-clock times in ms, the medians of derive_key's per-round
// ratios, and the same ratios over the calls' CPU time, which a busy machine disturbs less.
void BM_DeriveKeyBesideReferences(benchmark::State& state) {
  if (sodium_init() < 0) {
    state.SkipWithError("libsodium could not be initialised");
    return;
  }
  const std::optional<std::string> salt_text = std::string(kSaltText);
  const std::string password(kPassword);
  const auto* salt = reinterpret_cast<const unsigned char*>(kRawSalt);
  constexpr lockwren::crypto::argon2id::Cost kCost{2, 19456};
  std::vector<double> derive, sodium, portable, vs_sodium, vs_portable, cpu_vs_sodium,
      cpu_vs_portable;
  int round = 0;
  for (auto _ : state) {
    Elapsed times[3] = {};
    for (int k = 0; k < 3; ++k) {
      const int which = (round + k) % 3;
      if (which == 0) {
        times[0] = elapsed([&] {
          auto result = lockwren::crypto::derive_key(password, salt_text);
          if (!result) state.SkipWithError(result.error().c_str());
          benchmark::DoNotOptimize(result);
        });
      } else if (which == 1) {
        times[1] = elapsed([&] {
          std::array<unsigned char, 32> tag{};
          if (crypto_pwhash(tag.data(), tag.size(), password.data(), password.size(), salt,
                            kCost.iterations, std::size_t{kCost.memory_kib} * 1024,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
            state.SkipWithError("crypto_pwhash failed");
          }
          benchmark::DoNotOptimize(tag);
        });
      } else {
        times[2] = elapsed([&] {
          std::array<std::uint8_t, 32> tag{};
          if (!lockwren::crypto::argon2id::hash_portable(kCost, password, kRawSalt, tag)) {
            state.SkipWithError("libargon2 failed");
          }
          benchmark::DoNotOptimize(tag);
        });
      }
    }
    ++round;
    derive.push_back(times[0].wall_ms);
    sodium.push_back(times[1].wall_ms);
    portable.push_back(times[2].wall_ms);
    vs_sodium.push_back(times[0].wall_ms / times[1].wall_ms);
    vs_portable.push_back(times[0].wall_ms / times[2].wall_ms);
    cpu_vs_sodium.push_back(times[0].cpu_ms / times[1].cpu_ms);
    cpu_vs_portable.push_back(times[0].cpu_ms / times[2].cpu_ms);
  }
  state.counters["derive_key_ms"] = median(derive);
  state.counters["crypto_pwhash_ms"] = median(sodium);
  state.counters["libargon2_ms"] = median(portable);
  state.counters["derive_key/crypto_pwhash"] = median(vs_sodium);
  state.counters["derive_key/libargon2"] = median(vs_portable);
  state.counters["cpu:derive_key/crypto_pwhash"] = median(cpu_vs_sodium);
  state.counters["cpu:derive_key/libargon2"] = median(cpu_vs_portable);
}
BENCHMARK(BM_DeriveKeyBesideReferences)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double milliseconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// The reference command-line tool, same parameters, one process per hash: includes the cost of
// starting the process (about a millisecond), so it slightly favours derive_key.
void BM_Argon2Cli(benchmark::State& state) {
  char* const argv[] = {const_cast<char*>("argon2"),
                        const_cast<char*>(kRawSalt),
                        const_cast<char*>("-id"),
                        const_cast<char*>("-t"),
                        const_cast<char*>("2"),
                        const_cast<char*>("-k"),
                        const_cast<char*>("19456"),
                        const_cast<char*>("-p"),
                        const_cast<char*>("1"),
                        const_cast<char*>("-l"),
                        const_cast<char*>("32"),
                        const_cast<char*>("-r"),
                        nullptr};
  double child_cpu_ms = 0;
  for (auto _ : state) {
    int input[2];
    if (pipe(input) != 0) {
      state.SkipWithError("pipe failed");
      break;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "argon2", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    if (spawned != 0) {
      close(input[1]);
      state.SkipWithError("argon2 is not installed");
      break;
    }
    const std::string password(kPassword);
    benchmark::DoNotOptimize(write(input[1], password.data(), password.size()));
    close(input[1]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("argon2 failed");
    child_cpu_ms += milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
  }
  // The benchmark's own CPU column counts only this process; the hashing runs in the child.
  state.counters["child_cpu_ms"] =
      benchmark::Counter(child_cpu_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Argon2Cli)->Unit(benchmark::kMillisecond)->UseRealTime();

// A vault-like text: ASCII with some Chinese, valid UTF-8, exactly `size` bytes.
std::string sample_text(std::size_t size) {
  std::string text;
  text.reserve(size + 64);
  for (int i = 0; text.size() < size; ++i) {
    text += "{\"title\":\"\xE9\x82\xAE\xE7\xAE\xB1 " + std::to_string(i) +
            "\",\"username\":\"user@example.com\",\"password\":\"s3cr3t!\"},";
  }
  text.resize(size);
  // Blank out a sequence that the cut left incomplete.
  std::size_t end = text.size();
  while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0x80) != 0) text[--end] = 'x';
  return text;
}

const std::string& master_key() {
  static const std::string key = lockwren::crypto::base64::encode_padded(std::string(32, '\x17'));
  return key;
}

void BM_EncryptDecrypt(benchmark::State& state) {
  const std::string text = sample_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto sealed = lockwren::crypto::encrypt_data(text, master_key());
    auto opened = lockwren::crypto::decrypt_data(sealed.value(), master_key());
    if (!opened || opened.value().size() != text.size()) state.SkipWithError("round trip failed");
    benchmark::DoNotOptimize(opened);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncryptDecrypt)->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime();

// OpenSSL's AES-256-GCM seal and open on the same bytes, without Base64 or the UTF-8 check.
// With `fresh` (argument 1) the two output buffers are allocated on every round, as a command
// that returns its result must; without, they are made once and reused (the floor).
void BM_RawAesGcm(benchmark::State& state) {
  const std::string text = sample_text(static_cast<std::size_t>(state.range(0)));
  const bool fresh = state.range(1) != 0;
  const int size = static_cast<int>(text.size());
  const std::array<unsigned char, 32> key{0x17};
  const std::array<unsigned char, 12> nonce{0x42};
  std::unique_ptr<unsigned char[]> sealed(new unsigned char[text.size() + 16]);
  std::unique_ptr<unsigned char[]> opened(new unsigned char[text.size() + 16]);
  std::array<unsigned char, 16> tag{};
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  for (auto _ : state) {
    if (fresh) sealed.reset(new unsigned char[text.size() + 16]);
    int n = 0;
    EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(enc, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
    EVP_EncryptUpdate(enc, sealed.get(), &n, in, size);
    EVP_EncryptFinal_ex(enc, sealed.get() + n, &n);
    EVP_CIPHER_CTX_ctrl(enc, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    EVP_CIPHER_CTX_free(enc);

    if (fresh) opened.reset(new unsigned char[text.size() + 16]);
    EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(dec, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
    EVP_CIPHER_CTX_ctrl(dec, EVP_CTRL_GCM_SET_TAG, 16, tag.data());
    EVP_DecryptUpdate(dec, opened.get(), &n, sealed.get(), size);
    if (EVP_DecryptFinal_ex(dec, opened.get() + n, &n) != 1) state.SkipWithError("tag refused");
    EVP_CIPHER_CTX_free(dec);
    benchmark::DoNotOptimize(opened.get());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawAesGcm)
    ->ArgsProduct({{1 << 10, 1 << 20, 16 << 20}, {0, 1}})
    ->ArgNames({"bytes", "fresh"})
    ->UseRealTime();

}  // namespace
