#include "web/bridge_message.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/wipe.h"

namespace lockwren {
namespace {

using nlohmann::json;

json parse_object(std::string_view text) {
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  return value.is_object() ? value : json();
}

struct Split {
  json header;  // null when the message has no JSON object for a header
  std::optional<std::string_view> text;
};

Split split(std::string_view message) {
  const std::size_t newline = message.find('\n');
  Split parts{parse_object(message.substr(0, newline)), std::nullopt};
  if (newline != std::string_view::npos) {
    if (parts.header.is_null()) {
      parts.header = parse_object(message);  // a plain call written over several lines
    } else {
      parts.text = message.substr(newline + 1);
    }
  }
  return parts;
}

constexpr std::size_t kFirstBlock = 16 * 1024;
constexpr char kFrameMark = 'F';
// "F", at most 19 digits (any length a body may have) and the line break.
constexpr std::size_t kLongestFrameLine = 21;

}  // namespace

CallBody::CallBody() : buffer_(kFirstBlock, '\0') {}

CallBody::~CallBody() { wipe(buffer_); }

std::span<char> CallBody::room() {
  if (frame_ == Frame::Broken) return {};
  std::size_t end = buffer_.size() * 2;
  if (frame_ == Frame::Framed) {
    if (used_ >= from_ + length_) return {};
    end = std::min(end, from_ + length_);
  }
  if (used_ == buffer_.size()) grow_wiping(buffer_, end);
  return {buffer_.data() + used_, std::min(buffer_.size(), std::max(end, used_)) - used_};
}

void CallBody::received(std::size_t count) {
  used_ += count;
  if (frame_ == Frame::Unknown) read_frame();
}

void CallBody::read_frame() {
  if (used_ == 0) return;
  if (buffer_[0] != kFrameMark) {
    frame_ = Frame::None;
    return;
  }
  const std::string_view seen(buffer_.data(), std::min(used_, kLongestFrameLine));
  const std::size_t end = seen.find('\n');
  if (end == std::string_view::npos) {
    if (seen.size() == kLongestFrameLine) frame_ = Frame::Broken;
    return;
  }
  const std::string_view digits = seen.substr(1, end - 1);
  // Digits alone: from_chars takes no sign or space.
  const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length_);
  if (digits.empty() || error != std::errc() || last != digits.data() + digits.size()) {
    frame_ = Frame::Broken;
    return;
  }
  frame_ = Frame::Framed;
  from_ = end + 1;
}

std::optional<std::string_view> CallBody::message() const {
  const std::string_view body(buffer_.data(), used_);
  switch (frame_) {
    case Frame::Unknown:  // an empty body, or the start of a frame line that ended early
      return body.empty() ? std::optional(body) : std::nullopt;
    case Frame::None:
      return body;
    case Frame::Framed:
      if (used_ < from_ + length_) return std::nullopt;
      return body.substr(from_, length_);
    case Frame::Broken:
      break;
  }
  return std::nullopt;
}

json read_id(std::string_view message) {
  json header = split(message).header;
  if (header.is_null()) return json();
  const auto id = header.find("id");
  return id != header.end() ? std::move(*id) : json();
}

std::optional<BridgeCall> read_call(std::string_view message) {
  auto [header, text] = split(message);
  if (header.is_null()) return std::nullopt;

  const auto name = header.find("name");
  const auto args = header.find("args");
  const auto text_key = header.find("text");
  if (name == header.end() || !name->is_string() || args == header.end()) return std::nullopt;
  if (text.has_value() != (text_key != header.end())) return std::nullopt;
  if (text) {
    if (!text_key->is_string() || !args->is_object()) return std::nullopt;
    (*args)[text_key->get_ref<const std::string&>()] = std::string(*text);
  }
  const auto id = header.find("id");
  return BridgeCall{id != header.end() ? std::move(*id) : json(), name->get<std::string>(),
                    std::move(*args)};
}

std::string write_answer(const json& id, CommandAnswer answer) {
  json header = json::object();
  header["id"] = id;
  header["ok"] = answer.ok;
  const bool text = answer.ok && answer.value.is_string();
  if (text) {
    header["text"] = true;
  } else if (answer.ok) {
    header["value"] = std::move(answer.value);
  } else {
    header["error"] = std::move(answer.error);
  }
  std::string written = header.dump(-1, ' ', /*ensure_ascii=*/true, json::error_handler_t::replace);
  if (text) {
    const std::string& value = answer.value.get_ref<const std::string&>();
    written.reserve(written.size() + 1 + value.size());
    written += '\n';
    written += value;
  }
  wipe_strings(answer.value);
  wipe_strings(header);
  return written;
}

void wipe_strings(json& value) {
  if (value.is_string()) {
    wipe(value.get_ref<std::string&>());
  } else if (value.is_structured()) {
    for (json& member : value) wipe_strings(member);
  }
}

}  // namespace lockwren
