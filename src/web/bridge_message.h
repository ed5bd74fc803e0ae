// The texts that carry one command call from the page to the native side and its answer back.
//
// A call is a header, the JSON object {"id":N,"name":"...","args":{...}}, alone or followed by a
// line break and a text. With a text, the header also names the argument it is the value of,
// "text":"KEY"; the text is written as it is instead of as a JSON string, so a vault of megabytes
// is neither escaped on its way nor unescaped on arrival. A header never holds a raw line break.
//
// An answer is {"id":N,"ok":true,"value":...} or {"id":N,"ok":false,"error":"..."}; a result that
// is a string comes as the header {"id":N,"ok":true,"text":true}, a line break and the string as
// it is. The id is the call's, whatever it was.
//
// A call's body is its message alone, or, for a call that the page asked the relay to pad (so that
// WebKit's copy of it gets pages of its own), the line "F<length>", the message of that many bytes
// and filler to the body's end, which is skipped unread. A body that starts with "F" and is not so
// framed holds no message.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "web/command_answer.h"

namespace lockwren {

// A call's body as it is read off its stream, in blocks: the message is kept, in a buffer that
// leaves no copy behind as it grows and is wiped at the end, and filler is never kept.
class CallBody {
 public:
  CallBody();
  CallBody(const CallBody&) = delete;
  CallBody& operator=(const CallBody&) = delete;
  ~CallBody();

  // Where the next bytes read go; empty once the rest of the body is filler, to be skipped.
  std::span<char> room();
  // `count` bytes were read into room().
  void received(std::size_t count);
  // The message, once the whole body is read: the body itself, or what a framed body frames;
  // nothing when it is framed wrongly or ends before its message does.
  std::optional<std::string_view> message() const;

 private:
  void read_frame();

  std::string buffer_;
  std::size_t used_ = 0;
  enum class Frame { Unknown, None, Framed, Broken } frame_ = Frame::Unknown;
  std::size_t from_ = 0;    // where a framed message starts
  std::size_t length_ = 0;  // and its length
};

struct BridgeCall {
  nlohmann::json id;  // echoed in the answer; null when the call had none
  std::string name;
  nlohmann::json args;  // as the call gave it: not necessarily an object
};

// Reads one call; nullopt when the message is not a call (not JSON, no name, no args, or a text
// that the header does not name).
std::optional<BridgeCall> read_call(std::string_view message);

// The id of a message whose header is a JSON object; null otherwise. A message that is no call
// is answered under this id, so that its caller still hears back.
nlohmann::json read_id(std::string_view message);

// Writes the answer to the call with this id. Characters beyond ASCII in the header are written
// as escapes; a string result is written as it is.
// The answer's value is wiped (wipe_strings) once it is written.
std::string write_answer(const nlohmann::json& id, CommandAnswer answer);

// Overwrites every string in `value`, however deep, before its memory is let go: calls and
// answers carry passwords, keys and the vault's clear text.
void wipe_strings(nlohmann::json& value);

}  // namespace lockwren
