#include "format/kdbx_entries.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "core/wipe.h"
#include "crypto/base64.h"
#include "format/byte_reader.h"
#include "format/kdbx_errors.h"
#include "format/safe_xml.h"

namespace lockwren::format {
namespace {

// Seconds from 0001-01-01 (KDBX 4's epoch) to 1970-01-01.
constexpr std::int64_t kKdbx4EpochOffset = 62135596800;

// The fields that have members of their own; every other one goes to the notes.
constexpr std::string_view kOwnFields[] = {"Title", "UserName", "Password",  "URL",
                                           "Notes", "otp",      "TOTP Seed", "TOTP Settings"};

using Revealed = std::unordered_map<const xmlNode*, std::string>;

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "2024-01-02T03:04:05Z" (KDBX 3.1) or Base64 of 8 little-endian bytes of seconds since
// 0001-01-01 (KDBX 4), as milliseconds since 1970.
std::optional<std::int64_t> read_time(std::string_view text) {
  if (text.size() >= 19 && text[4] == '-') {
    int parts[6] = {};
    const std::size_t starts[6] = {0, 5, 8, 11, 14, 17};
    const std::size_t sizes[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
      const char* begin = text.data() + starts[i];
      const auto [end, error] = std::from_chars(begin, begin + sizes[i], parts[i]);
      if (error != std::errc() || end != begin + sizes[i]) return std::nullopt;
    }
    if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) return std::nullopt;
    const std::int64_t days =
        days_from_civil(parts[0], static_cast<unsigned>(parts[1]), static_cast<unsigned>(parts[2]));
    return (days * 86400 + parts[3] * 3600 + parts[4] * 60 + parts[5]) * 1000;
  }
  std::string bytes;
  if (!crypto::base64::decode_padded(text, bytes) || bytes.size() != 8) return std::nullopt;
  const auto seconds = static_cast<std::int64_t>(read_le(bytes));
  if (seconds < 0 || seconds > 400'000'000'000) return std::nullopt;
  return (seconds - kKdbx4EpochOffset) * 1000;
}

bool is_protected(const xmlNode* node) {
  const std::string flag = attribute(node, "Protected");
  return flag == "True" || flag == "true";
}

// Reveals every protected value, in document order, as the inner stream requires.
bool reveal(const xmlNode* node, InnerStreamCipher& stream, Revealed& revealed) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (is_protected(child)) {
      std::string value;
      std::string text = text_of(child);
      const bool decoded = text.empty() || crypto::base64::decode_padded(text, value).ok();
      wipe(text);
      if (!decoded) return false;
      stream.apply(value);
      revealed.emplace(child, std::move(value));
    }
    if (!reveal(child, stream, revealed)) return false;
  }
  return true;
}

class EntryReader {
 public:
  explicit EntryReader(const Revealed& revealed) : revealed_(revealed) {}

  std::string value_of(const xmlNode* node) const {
    const auto found = revealed_.find(node);
    return found != revealed_.end() ? found->second : text_of(node);
  }

  // The fields of one entry version by key, in file order.
  std::vector<std::pair<std::string, std::string>> fields(const xmlNode* entry) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const xmlNode* child = entry->children; child != nullptr; child = child->next) {
      if (!has_name(child, "String")) continue;
      const xmlNode* key = child_named(child, "Key");
      const xmlNode* value = child_named(child, "Value");
      if (key != nullptr) out.emplace_back(text_of(key), value ? value_of(value) : std::string());
    }
    return out;
  }

  static std::optional<std::int64_t> time_of(const xmlNode* entry, const char* name) {
    const xmlNode* times = child_named(entry, "Times");
    const xmlNode* time = times ? child_named(times, name) : nullptr;
    return time ? read_time(text_of(time)) : std::nullopt;
  }

 private:
  const Revealed& revealed_;
};

std::string find_field(const std::vector<std::pair<std::string, std::string>>& fields,
                       std::string_view key) {
  for (const auto& [name, value] : fields) {
    if (name == key) return value;
  }
  return {};
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// KeePassXC's older form: TOTP Seed (Base32) with TOTP Settings "period;digits", where digits
// "S" means Steam's codes.
std::string otp_from_seed(const std::string& title, const std::string& seed,
                          const std::string& settings) {
  std::string secret;
  for (const char c : seed) {
    if (c != ' ') secret.push_back(c);
  }
  std::string period = "30";
  std::string digits = "6";
  if (const std::size_t split = settings.find(';'); split != std::string::npos) {
    period = settings.substr(0, split);
    digits = settings.substr(split + 1);
  }
  std::string uri = "otpauth://totp/" + percent_encode(title.empty() ? "KeePass" : title) +
                    "?secret=" + percent_encode(secret);
  if (digits == "S") return uri + "&period=" + percent_encode(period) + "&encoder=steam";
  return uri + "&period=" + percent_encode(period) + "&digits=" + percent_encode(digits);
}

// KeePass separates tags with ";", KeePassXC with "," or ";": they read as "a, b" either way.
std::string joined_tags(std::string_view text) {
  std::string joined;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(",;", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view tag = text.substr(start, end - start);
    while (!tag.empty() && tag.front() == ' ') tag.remove_prefix(1);
    while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
    if (!tag.empty()) joined.append(joined.empty() ? "" : ", ").append(tag);
    start = end + 1;
  }
  return joined;
}

std::string extra_fields(const xmlNode* entry,
                         const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string lines;
  if (const xmlNode* tags = child_named(entry, "Tags")) {
    const std::string text = joined_tags(text_of(tags));
    if (!text.empty()) lines += "标签: " + text + "\n";
  }
  for (const auto& [name, value] : fields) {
    if (std::find(std::begin(kOwnFields), std::end(kOwnFields), name) != std::end(kOwnFields)) {
      continue;
    }
    lines += name + ": " + value + "\n";
  }
  if (!lines.empty()) lines.pop_back();
  return lines;
}

struct Walk {
  const EntryReader& reader;
  std::string recycle_bin;  // its UUID text, empty when the database has none
  KdbxContent content;
};

void read_history(const EntryReader& reader, const xmlNode* entry, const std::string& current,
                  std::optional<std::int64_t> current_time, ImportedEntry& out) {
  const xmlNode* history = child_named(entry, "History");
  if (history == nullptr) return;
  std::vector<std::pair<std::string, std::optional<std::int64_t>>> versions;
  for (const xmlNode* old = history->children; old != nullptr; old = old->next) {
    if (!has_name(old, "Entry")) continue;
    versions.emplace_back(find_field(reader.fields(old), "Password"),
                          EntryReader::time_of(old, "LastModificationTime"));
  }
  versions.emplace_back(current, current_time);
  // A version's password was changed when the next version that differs from it was made.
  for (std::size_t i = versions.size() - 1; i-- > 0 && out.history.size() < kMaxHistory;) {
    const std::string& password = versions[i].first;
    if (password.empty() || password == versions[i + 1].first) continue;
    out.history.push_back(OldPassword{password, versions[i + 1].second.value_or(0)});
  }
}

void read_entry(Walk& walk, const xmlNode* entry, const std::string& group) {
  ImportedEntry out;
  const auto fields = walk.reader.fields(entry);
  out.title = find_field(fields, "Title");
  out.username = find_field(fields, "UserName");
  out.password = find_field(fields, "Password");
  out.url = find_field(fields, "URL");
  out.notes = find_field(fields, "Notes");
  out.group = group;
  out.otp = find_field(fields, "otp");
  const std::string seed = find_field(fields, "TOTP Seed");
  if (out.otp.empty() && !seed.empty()) {
    out.otp = otp_from_seed(out.title, seed, find_field(fields, "TOTP Settings"));
  }
  out.created_at = EntryReader::time_of(entry, "CreationTime");
  out.updated_at = EntryReader::time_of(entry, "LastModificationTime");
  const std::string extra = extra_fields(entry, fields);
  if (!extra.empty()) {
    out.notes +=
        (out.notes.empty() ? "" : "\n\n") + std::string(kExtraFieldsHeading) + "\n" + extra;
  }
  read_history(walk.reader, entry, out.password, out.updated_at, out);
  for (const xmlNode* child = entry->children; child != nullptr; child = child->next) {
    if (has_name(child, "Binary")) ++walk.content.attachments_left_out;
  }
  walk.content.entries.push_back(std::move(out));
}

void read_group(Walk& walk, const xmlNode* group, const std::string& name) {
  for (const xmlNode* child = group->children; child != nullptr; child = child->next) {
    if (has_name(child, "Entry")) {
      read_entry(walk, child, name);
    } else if (has_name(child, "Group")) {
      const xmlNode* uuid = child_named(child, "UUID");
      if (uuid != nullptr && !walk.recycle_bin.empty() && text_of(uuid) == walk.recycle_bin) {
        continue;
      }
      const xmlNode* child_name = child_named(child, "Name");
      read_group(walk, child, child_name ? text_of(child_name) : std::string());
    }
  }
}

std::string recycle_bin_of(const xmlNode* meta) {
  if (meta == nullptr) return {};
  const xmlNode* enabled = child_named(meta, "RecycleBinEnabled");
  const xmlNode* uuid = child_named(meta, "RecycleBinUUID");
  if (uuid == nullptr || (enabled != nullptr && text_of(enabled) == "False")) return {};
  const std::string text = text_of(uuid);
  return text == "AAAAAAAAAAAAAAAAAAAAAA==" ? std::string() : text;
}

}  // namespace

ImportedEntry::~ImportedEntry() {
  for (std::string* text : {&title, &username, &password, &url, &notes, &group, &otp}) wipe(*text);
  for (OldPassword& old : history) wipe(old.password);
}

Result<KdbxContent> read_entries(std::string_view xml, InnerStreamCipher& stream) {
  const XmlDoc doc = parse_xml(xml);
  const xmlNode* file = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!has_name(file, "KeePassFile")) return Error{kWrongPasswordOrDamaged};
  Revealed revealed;
  const bool all_revealed = reveal(file, stream, revealed);
  struct WipeRevealed {
    Revealed& values;
    ~WipeRevealed() {
      for (auto& [node, value] : values) wipe(value);
    }
  } wipe_revealed{revealed};
  if (!all_revealed) return Error{kWrongPasswordOrDamaged};

  const xmlNode* root = child_named(file, "Root");
  const xmlNode* top = root ? child_named(root, "Group") : nullptr;
  if (top == nullptr) return Error{kWrongPasswordOrDamaged};
  const EntryReader reader(revealed);
  Walk walk{reader, recycle_bin_of(child_named(file, "Meta")), {}};
  read_group(walk, top, std::string());
  return std::move(walk.content);
}

}  // namespace lockwren::format
