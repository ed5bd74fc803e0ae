#include "web/bridge_relay.h"

namespace lockwren::web {

std::string relay_script_for(std::string_view bridge_url) {
  std::string script(kBridgeRelayScript);
  const std::size_t slot = script.find(kBridgeUrlSlot);
  if (slot != std::string::npos) script.replace(slot, kBridgeUrlSlot.size(), bridge_url);
  return script;
}

}  // namespace lockwren::web
