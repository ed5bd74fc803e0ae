// Files the page hands to the person: a download of a Blob that the page made itself is written
// where the person chooses in the platform's save dialog, owner-only from its creation and
// never half-written; the page hears how it ended.
#pragma once

#include <webkit2/webkit2.h>

namespace lockwren::platform {

// Handles every download that starts in this context.
void handle_downloads(WebKitWebContext* context);

}  // namespace lockwren::platform
