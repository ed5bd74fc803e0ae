// The embedded interface: its files, stored Brotli-compressed and keyed by absolute path, and the
// rules by which a request's path finds its file.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lockwren {

struct ContentFile {
  std::string_view path;        // absolute, such as "/index.html"
  std::string_view media_type;  // such as "text/html"
  const unsigned char* compressed;
  std::size_t compressed_size;
  std::size_t size;  // after decompression
};

// The interface's build output, compiled into the program (generated at build time).
std::span<const ContentFile> embedded_content();

// Percent-decodes `request_path` and drops one trailing "/"; an empty result means "/index.html".
std::string normalize_content_path(std::string_view request_path);

// The file for a request path; a path without an entry gets "/index.html" (the interface routes
// by path, so a reload of "/vault" must load the host page). Null only if even that is missing.
const ContentFile* find_content(std::span<const ContentFile> files, std::string_view request_path);

// The stored bytes decompressed; empty when the stored data is damaged.
std::optional<std::string> decompress(const ContentFile& file);

// The media type that a file name's extension calls for.
std::string_view media_type_for(std::string_view path);

struct ContentResponse {
  std::string body;
  std::string media_type;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type among them
};

// The answer to a request of the app's scheme for `url`: the file that `find_content` gives,
// decompressed, with its media type, no caching and the content security policy. Nothing for a
// URL outside the app's origin or stored data that is damaged; the request then fails.
std::optional<ContentResponse> serve_content(std::span<const ContentFile> files,
                                             std::string_view url);

}  // namespace lockwren
