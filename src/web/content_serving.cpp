#include "web/content_serving.h"

#include <brotli/decode.h>

#include "web/app_page.h"

namespace lockwren {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string normalize_content_path(std::string_view request_path) {
  std::string path;
  path.reserve(request_path.size() + 1);
  for (std::size_t i = 0; i < request_path.size(); ++i) {
    const char c = request_path[i];
    if (c == '%' && i + 2 < request_path.size()) {
      const int hi = hex_value(request_path[i + 1]);
      const int lo = hex_value(request_path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        path.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    path.push_back(c);
  }
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) return "/index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  return path;
}

const ContentFile* find_content(std::span<const ContentFile> files, std::string_view request_path) {
  const std::string path = normalize_content_path(request_path);
  const ContentFile* host_page = nullptr;
  for (const ContentFile& file : files) {
    if (file.path == path) return &file;
    if (file.path == "/index.html") host_page = &file;
  }
  return host_page;
}

std::optional<std::string> decompress(const ContentFile& file) {
  std::string out(file.size, '\0');
  std::size_t decoded = out.size();
  const auto status = BrotliDecoderDecompress(file.compressed_size, file.compressed, &decoded,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) return std::nullopt;
  return out;
}

std::string_view media_type_for(std::string_view path) {
  if (ends_with(path, ".html")) return "text/html";
  if (ends_with(path, ".js") || ends_with(path, ".mjs")) return "text/javascript";
  if (ends_with(path, ".css")) return "text/css";
  if (ends_with(path, ".svg")) return "image/svg+xml";
  if (ends_with(path, ".png")) return "image/png";
  if (ends_with(path, ".ico")) return "image/x-icon";
  if (ends_with(path, ".json")) return "application/json";
  return "application/octet-stream";
}

std::optional<ContentResponse> serve_content(std::span<const ContentFile> files,
                                             std::string_view url) {
  if (!web::is_app_url(url)) return std::nullopt;
  const ContentFile* file = find_content(files, web::app_path(url));
  if (file == nullptr) return std::nullopt;
  std::optional<std::string> body = decompress(*file);
  if (!body) return std::nullopt;
  std::string media_type(file->media_type);
  return ContentResponse{std::move(*body),
                         media_type,
                         {{"Content-Type", media_type},
                          {"Cache-Control", "no-store"},
                          {"Content-Security-Policy", std::string(web::kContentSecurityPolicy)}}};
}

}  // namespace lockwren
