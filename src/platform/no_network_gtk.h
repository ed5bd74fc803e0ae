// The page has no network at all. Its content security policy already keeps its own requests in,
// but not every feature of a page asks the policy (a preconnect link opens a connection, a
// dns-prefetch link looks a name up): so the web context itself gets no way out.
#pragma once

#include <webkit2/webkit2.h>

namespace lockwren::platform {

// Sends every request of the context's network (any scheme, any host, loopback too) to a proxy
// that cannot exist, where it fails at once. The app's own scheme is served by the shell and is
// not affected, nor are the page's blob: downloads.
void cut_off_network(WebKitWebsiteDataManager* manager);

}  // namespace lockwren::platform
