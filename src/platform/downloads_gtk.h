// Files the page hands to the person: a download of a Blob that the page made itself is saved
// where the person chooses in the platform's save dialog. Where WebKit writes it first, and how
// it is placed and reported, is the hooks' (shell.h).
#pragma once

#include <webkit2/webkit2.h>

#include "platform/shell.h"

namespace lockwren::platform {

// Handles every download that starts in this context.
void handle_downloads(WebKitWebContext* context, const DownloadHooks& hooks);

}  // namespace lockwren::platform
