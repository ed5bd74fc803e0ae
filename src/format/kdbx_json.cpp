/*
 * Builds the JSON answer by walking the entries in their given order, copying the strings and
 * moving each finished array or object into its parent.
 */
#include "format/kdbx_json.h"

namespace lockwren::format {

nlohmann::json to_json(const KdbxContent& content) {
  nlohmann::json entries = nlohmann::json::array();
  for (const ImportedEntry& entry : content.entries) {
    nlohmann::json history = nlohmann::json::array();
    for (const OldPassword& old : entry.history) {
      history.push_back({{"password", old.password}, {"changedAt", old.changed_at}});
    }
    nlohmann::json out = {{"title", entry.title},       {"username", entry.username},
                          {"password", entry.password}, {"url", entry.url},
                          {"notes", entry.notes},       {"group", entry.group},
                          {"otp", entry.otp},           {"history", std::move(history)}};
    // A time the database lacks leaves its key out altogether, so a consumer must test for the key
    // and not for null.
    if (entry.created_at) out["createdAt"] = *entry.created_at;
    if (entry.updated_at) out["updatedAt"] = *entry.updated_at;
    entries.push_back(std::move(out));
  }
  return {{"entries", std::move(entries)}, {"attachmentsLeftOut", content.attachments_left_out}};
}

}  // namespace lockwren::format
