// The script that relays command calls from the page to the native side (ui/bridge/relay.js,
// embedded at build time), and the isolated script world it runs in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lockwren::web {

inline constexpr std::string_view kBridgeWorld = "lockwren-bridge";

extern const std::string_view kBridgeRelayScript;

// Where relay.js reads the address that its calls go to: a text that it leaves alone when the
// address was never filled in.
inline constexpr std::string_view kBridgeUrlSlot = "@LOCKWREN_BRIDGE_URL@";

// The response header that tells the relay how many bytes of a response body are the answer; the
// rest is filler that it never reads.
inline constexpr std::string_view kAnswerLengthHeader = "Lockwren-Answer-Length";

// Where the window has a way of its own to hand a page bytes, an answer of at least this many
// bytes goes to the page whole, as the "lockwren-reply" event the relay would have sent, and the
// response says only kAnsweredBeside: the relay then answers nothing more for the call.
inline constexpr std::size_t kWholeAnswerMinSize = 256 * 1024;
inline constexpr std::string_view kAnsweredBeside = "C\n";

// The relay with `bridge_url` in its slot: only the script that holds it knows where to send.
std::string relay_script_for(std::string_view bridge_url);

}  // namespace lockwren::web
