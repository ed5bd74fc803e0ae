// What the program and its web process extension (page_extension_gtk.cpp, loaded by WebKitGTK
// into each web process of the program's view) say to each other.
//  - The extension tells the view kPageReadyMessage once its page exists: from then on, the
//    program may hand that page a large answer whole, beside the bridge's response.
//  - The program sends kWholeAnswerMessage with the answer's size, "(t)", and one file
//    descriptor: a sealed memory file that holds the answer's UTF-8 bytes. The extension reads
//    them into a text of the page's main world and gives it to the page as the detail of a
//    kWholeAnswerEvent event on the document, just as the relay answers a call; it then wipes
//    the bytes in the page and the file's pages and replies kAnswerDeliveredMessage. When it
//    cannot (no room for the bytes in the page, a file that does not hold the size), it answers
//    the call with the error "invalid command answer" under the id the answer begins with, and
//    replies kAnswerRefusedMessage; a page that is not the app's gets nothing.
//  - The program sends the message before the response that says the answer went beside it,
//    and before any later answer: the page has each answer in the order the calls were answered.
#pragma once

namespace lockwren::platform {

inline constexpr const char* kPageReadyMessage = "lockwren-page-ready";
inline constexpr const char* kWholeAnswerMessage = "lockwren-whole-answer";
inline constexpr const char* kAnswerDeliveredMessage = "lockwren-answer-delivered";
inline constexpr const char* kAnswerRefusedMessage = "lockwren-answer-refused";
inline constexpr const char* kWholeAnswerEvent = "lockwren-reply";
// The extension's file name in its folder (page_extensions_dir).
inline constexpr const char* kPageExtensionFile = "liblockwren-page-extension.so";

}  // namespace lockwren::platform
