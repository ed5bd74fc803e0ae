// The resolution of a request path to a file of the embedded interface. Checks, for any path:
// - a path without "%" only gains a leading "/" and loses one trailing "/";
// - the same path with every byte percent-encoded resolves to the same thing;
// - the file found is the one with that path, else the host page, and never anything without it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "web/content_serving.h"

namespace {

using lockwren::ContentFile;

constexpr std::array<ContentFile, 4> kFiles = {{
    {"/index.html", "text/html", nullptr, 0, 0},
    {"/assets/index.js", "text/javascript", nullptr, 0, 0},
    {"/assets/index.css", "text/css", nullptr, 0, 0},
    {"/a b/%41.svg", "image/svg+xml", nullptr, 0, 0},
}};

// What normalization makes of a path that needs no decoding.
std::string expected_for_plain(std::string_view path) {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return "/index.html";
  return path.front() == '/' ? std::string(path) : "/" + std::string(path);
}

std::string percent_encode_all(std::string_view path) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

void check_lookup(std::string_view request, const std::string& normalized) {
  const ContentFile* found = lockwren::find_content(kFiles, request);
  const ContentFile* exact = nullptr;
  for (const ContentFile& file : kFiles) {
    if (file.path == normalized) exact = &file;
  }
  if (found != (exact != nullptr ? exact : &kFiles[0])) std::abort();

  // Without a host page, a path without an entry finds nothing.
  const std::span<const ContentFile> no_host_page = std::span(kFiles).subspan(1);
  const ContentFile* bare = lockwren::find_content(no_host_page, request);
  if (bare != (exact == &kFiles[0] ? nullptr : exact)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  const std::string normalized = lockwren::normalize_content_path(request);
  if (normalized.empty() || normalized.front() != '/') std::abort();
  if (normalized.size() > request.size() + 1 && normalized != "/index.html") std::abort();
  if (request.find('%') == std::string_view::npos && normalized != expected_for_plain(request)) {
    std::abort();
  }
  if (lockwren::normalize_content_path(percent_encode_all(request)) !=
      expected_for_plain(request)) {
    std::abort();
  }
  check_lookup(request, normalized);
  return 0;
}
