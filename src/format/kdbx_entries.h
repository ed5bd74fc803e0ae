// What a KDBX database holds that an import takes over: its entries, read from the decrypted XML
// document, with the protected values revealed by the inner stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "format/inner_stream.h"

namespace lockwren::format {

struct OldPassword {
  std::string password;
  std::int64_t changed_at = 0;  // milliseconds since 1970-01-01 UTC
};

struct ImportedEntry {
  std::string title, username, password, url, notes;
  // The name of the entry's own group below the root; empty for an entry of the root group.
  std::string group;
  // A key URI (the `otp` field) or one made from KeePassXC's TOTP Seed and TOTP Settings.
  std::string otp;
  std::vector<OldPassword> history;                    // newest first, at most kMaxHistory
  std::optional<std::int64_t> created_at, updated_at;  // milliseconds since 1970-01-01 UTC

  ImportedEntry() = default;
  ImportedEntry(ImportedEntry&&) noexcept = default;
  ImportedEntry& operator=(ImportedEntry&&) noexcept = default;
  ~ImportedEntry();  // wipes every text
};

struct KdbxContent {
  std::vector<ImportedEntry> entries;
  std::size_t attachments_left_out = 0;
};

inline constexpr std::size_t kMaxHistory = 10;
// The line above the tags and the fields that have no member of their own, in the notes.
inline constexpr std::string_view kExtraFieldsHeading = "导入的附加字段：";

// Reads the XML document of a KDBX file. Entries in the recycle bin are left out; attachments are
// counted, not read. `stream` reveals the protected values in document order.
Result<KdbxContent> read_entries(std::string_view xml, InnerStreamCipher& stream);

}  // namespace lockwren::format
