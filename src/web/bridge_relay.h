// The script that relays command calls from the page to the native side (ui/bridge/relay.js,
// embedded at build time), and the names under which the web view gives it the message handler.
#pragma once

#include <string_view>

namespace lockwren::web {

// The isolated script world the relay runs in, and its message handler's name there.
inline constexpr std::string_view kBridgeWorld = "lockwren-bridge";
inline constexpr std::string_view kBridgeHandler = "lockwren";

extern const std::string_view kBridgeRelayScript;

}  // namespace lockwren::web
