#include "platform/no_network_gtk.h"

namespace lockwren::platform {

void cut_off_network(WebKitWebsiteDataManager* manager) {
  // Port 0 of loopback: no program can listen there, so the system refuses each connection at
  // once, and with a proxy in the way no name of the page is looked up either.
  constexpr const char* kDeadEnd = "http://127.0.0.1:0";
  // No list of hosts that bypass it: loopback goes to the proxy as well.
  WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(kDeadEnd, nullptr);
  webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                         settings);
  webkit_network_proxy_settings_free(settings);
}

}  // namespace lockwren::platform
