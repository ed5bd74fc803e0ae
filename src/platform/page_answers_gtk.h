// Large answers handed to the view's page whole, through the web process extension
// (page_extension_gtk.h), instead of in blocks of the bridge's response.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>

namespace lockwren::platform {

// The folder that holds the extension: beside the program in the build tree, or where the
// package installs it; empty when neither holds it (answers then cross in the response alone).
std::filesystem::path page_extensions_dir();

// Lets `context` load the extension into its web processes, for pages starting `app_page_start`.
void load_page_extension(WebKitWebContext* context, const std::string& app_page_start);

// Notes when the extension of `view`'s web process says its page is ready.
void watch_page_extension(WebKitWebView* view);

// Whether `view`'s page can be handed an answer whole.
bool takes_whole_answers(WebKitWebView* view);

// Hands `answer` to `view`'s page whole, and wipes it; answers it back, unsent, when it cannot
// (it must then cross in the response). The message goes out before anything that follows it
// (the response, later answers), so the page has the answer before anything sent after it.
std::optional<std::string> hand_whole_answer(WebKitWebView* view, std::string answer);

}  // namespace lockwren::platform
