// The answer of a KDBX import as JSON: {entries: [...], attachmentsLeftOut: N}, each entry with
// title, username, password, url, notes, group, otp (empty strings when the database has none),
// history ([{password, changedAt}], newest first) and, when the database has them, createdAt
// and updatedAt (milliseconds since 1970-01-01 UTC).
#pragma once

#include <nlohmann/json.hpp>

#include "format/kdbx_entries.h"

namespace lockwren::format {

nlohmann::json to_json(const KdbxContent& content);

}  // namespace lockwren::format
