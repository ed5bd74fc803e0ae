// The vault file store on a 16 MiB vault text: save_vault (new file, flush to disk, rename) and
// load_vault (whole read, UTF-8 check), in a scratch HOME below the temporary directory. Wall
// time, since a save mostly waits for the disk. Then the reading of the envelope's members that
// the unlock makes twice, on an envelope as the program writes it and on one that only the full
// JSON parser reads (an escaped salt).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "storage/vault_envelope.h"
#include "storage/vault_file_store.h"

namespace {

constexpr std::size_t kVaultSize = std::size_t{16} << 20;

// HOME points at a fresh directory while the object lives.
class ScratchHome {
 public:
  ScratchHome() {
    if (const char* home = std::getenv("HOME")) saved_ = home;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lockwren-bench-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    ::setenv("HOME", dir_.c_str(), 1);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;
  ~ScratchHome() {
    if (saved_) {
      ::setenv("HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::optional<std::string> saved_;
  std::filesystem::path dir_;
};

// A vault envelope of `size` bytes: the salt and a long Base64 text.
std::string envelope_of_size(std::size_t size) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text = R"({"salt":"c2FsdHNhbHRzYWx0c2FsdA","encryptedData":")";
  const std::size_t head = text.size();
  text.resize(size - 2);
  for (std::size_t i = head; i < text.size(); ++i) text[i] = kAlphabet[(i * 7919) % 64];
  return text + "\"}";
}

void report(benchmark::State& state, std::size_t bytes_per_iteration) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes_per_iteration));
}

void BM_SaveThenLoadVault(benchmark::State& state) {
  const ScratchHome home;
  const std::string text = envelope_of_size(kVaultSize);
  for (auto _ : state) {
    if (!lockwren::storage::save_vault(text).ok()) state.SkipWithError("save_vault failed");
    auto loaded = lockwren::storage::load_vault();
    if (!loaded.ok() || loaded.value().size() != text.size()) {
      state.SkipWithError("load_vault failed");
    }
    benchmark::DoNotOptimize(loaded);
  }
  report(state, text.size());
}
BENCHMARK(BM_SaveThenLoadVault)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveVault(benchmark::State& state) {
  const ScratchHome home;
  const std::string text = envelope_of_size(kVaultSize);
  for (auto _ : state) {
    if (!lockwren::storage::save_vault(text).ok()) state.SkipWithError("save_vault failed");
  }
  report(state, text.size());
}
BENCHMARK(BM_SaveVault)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadVault(benchmark::State& state) {
  const ScratchHome home;
  const std::string text = envelope_of_size(kVaultSize);
  if (!lockwren::storage::save_vault(text).ok()) state.SkipWithError("save_vault failed");
  for (auto _ : state) {
    auto loaded = lockwren::storage::load_vault();
    if (!loaded.ok()) state.SkipWithError("load_vault failed");
    benchmark::DoNotOptimize(loaded);
  }
  report(state, text.size());
}
BENCHMARK(BM_LoadVault)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EnvelopeMember(benchmark::State& state) {
  std::string text = envelope_of_size(kVaultSize);
  if (state.range(0) == 1) text.replace(text.find("c2Fs"), 4, R"(c2\/s)");
  for (auto _ : state) {
    std::string unescaped;
    auto member = lockwren::storage::envelope_member(text, "encryptedData", unescaped);
    if (!member.ok() || !member.value()) state.SkipWithError("envelope_member failed");
    benchmark::DoNotOptimize(member);
  }
  report(state, text.size());
}
BENCHMARK(BM_EnvelopeMember)->ArgName("escaped")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
