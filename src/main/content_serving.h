// The embedded interface: its files, stored Brotli-compressed and keyed by absolute path, and the
// rules by which a request's path finds its file.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

}  // namespace lockwren
