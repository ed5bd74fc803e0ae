#include "main/document_changes.h"

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "core/utf8.h"
#include "web/bridge_message.h"

namespace lockwren {
namespace {

using nlohmann::json;

Error does_not_fit(std::string_view reason) {
  LOCKWREN_LOG_INFO(log::kTargetRoot, "Document changes refused: ", reason);
  return Error{kChangesDoNotFit};
}

bool is_run(const json& item) {
  return item.is_array() && item.size() == 2 && item[0].is_number_unsigned() &&
         item[1].is_number_unsigned();
}

// The length of the text the changes make, or an error naming what does not fit.
Result<std::uint64_t> made_length(std::string_view held, const json& items) {
  std::uint64_t total = 0;
  for (const json& item : items) {
    if (item.is_string()) {
      total += item.get_ref<const std::string&>().size();
    } else if (is_run(item)) {
      const auto from = item[0].get<std::uint64_t>();
      const auto count = item[1].get<std::uint64_t>();
      if (from > held.size() || count > held.size() - from) {
        return does_not_fit("a run outside the held document");
      }
      total += count;
    } else {
      return does_not_fit("an item that is neither a run nor a text");
    }
  }
  return total;
}

}  // namespace

Result<crypto::SecretString> apply_document_changes(std::string_view held, std::string_view changes,
                                                    std::uint64_t length) {
  json items = json::parse(changes, nullptr, /*allow_exceptions=*/false);
  struct Wiped {
    json& value;
    ~Wiped() { wipe_strings(value); }
  } wiped{items};
  if (!items.is_array()) return does_not_fit("not a list of changes");
  const Result<std::uint64_t> total = made_length(held, items);
  if (!total.ok()) return Error{total.error()};
  if (total.value() != length) return does_not_fit("another length");

  crypto::SecretString text(static_cast<std::size_t>(length));
  char* out = text.bytes().data();
  for (const json& item : items) {
    const std::string_view piece =
        item.is_string() ? std::string_view(item.get_ref<const std::string&>())
                         : held.substr(item[0].get<std::uint64_t>(), item[1].get<std::uint64_t>());
    out = std::copy(piece.begin(), piece.end(), out);
  }
  if (utf8::validate(text.bytes())) return does_not_fit("a run that cuts a character");
  return text;
}

}  // namespace lockwren
