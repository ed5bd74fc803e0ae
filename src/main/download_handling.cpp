#include "main/download_handling.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "core/private_dir.h"
#include "core/wipe.h"
#include "storage/file_io.h"

namespace lockwren {
namespace {

// Far above any export of a vault that loads.
constexpr std::size_t kMaxDownloadSize = std::size_t{512} * 1024 * 1024;

std::string event_script(const platform::DownloadEnd& end, const char* outcome,
                         const std::string& reason) {
  const nlohmann::json detail = {{"file", end.name}, {"outcome", outcome}, {"reason", reason}};
  return "document.dispatchEvent(new CustomEvent('lockwren-download',{detail:" +
         detail.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + "}))";
}

// The staged file's own folder goes with it.
void remove_staged(const std::filesystem::path& staged) {
  if (staged.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(staged.parent_path(), ignored);
}

std::string place(const platform::DownloadEnd& end) {
  Result<std::string> content = storage::read_whole_file(end.staged, kMaxDownloadSize);
  if (!content.ok()) return content.error();
  const Status placed = storage::place_file_atomically(end.target, content.value());
  wipe(content.value());  // an export holds every password in the clear
  return placed.ok() ? std::string() : placed.error();
}

// The runtime folder is the user's, shared by every home: a program (the journeys, mostly) that
// runs with another home clears only the leftovers of its own, never a download in progress of
// another. The name is the same for a home at every start: 64-bit FNV-1a of its disk folder.
std::string runtime_folder_name(const std::filesystem::path& fallback) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const char c : fallback.native()) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("downloads-") + hex;
}

}  // namespace

std::filesystem::path download_staging_root(const std::filesystem::path& fallback) {
  const std::optional<std::filesystem::path> runtime = private_runtime_dir();
  return runtime ? *runtime / runtime_folder_name(fallback) : fallback;
}

DownloadHandling::DownloadHandling(std::filesystem::path root,
                                   const std::filesystem::path& earlier_root)
    : root_(std::move(root)) {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
  if (!earlier_root.empty()) std::filesystem::remove_all(earlier_root, ignored);
}

std::optional<std::filesystem::path> DownloadHandling::stage(std::string_view name,
                                                             std::string& error) const {
  const std::filesystem::path file_name = std::filesystem::path(name).filename();
  if (file_name.empty() || file_name == "." || file_name == "..") {
    error = "not a file name";
    return std::nullopt;
  }
  if (!create_private_directories(root_)) {
    error = "the download folder could not be made";
    return std::nullopt;
  }
  std::string folder = (root_ / "XXXXXX").native();
  if (::mkdtemp(folder.data()) == nullptr) {
    error = std::error_code(errno, std::generic_category()).message();
    return std::nullopt;
  }
  return std::filesystem::path(folder) / file_name;
}

std::string DownloadHandling::end(const platform::DownloadEnd& end) const {
  using How = platform::DownloadEnd::How;
  std::string failure;
  if (end.how == How::finished) failure = place(end);
  remove_staged(end.staged);
  switch (end.how) {
    case How::cancelled:
      return event_script(end, "cancelled", "");
    case How::failed:
      return event_script(end, "failed", end.reason.empty() ? "unknown error" : end.reason);
    case How::finished:
      break;
  }
  return failure.empty() ? event_script(end, "finished", "") : event_script(end, "failed", failure);
}

}  // namespace lockwren
