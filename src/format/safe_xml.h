// Parsing untrusted XML with libxml2: no network, no DTD loading, no entity substitution, and a
// document that declares a DTD at all is refused (a KDBX file or key file never has one), so no
// entity can be expanded, inside or out. Elements nest at most kMaxXmlDepth deep; a text node may
// be longer than libxml2's default 10 MB (a KDBX 3.1 attachment is one), the document's size
// being bounded by whoever hands it over.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace lockwren::format {

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

inline constexpr int kMaxXmlDepth = 256;

// Sets libxml2 up: done once on the main thread before any import runs on a thread of its own,
// since libxml2's own first-use set-up may not run on two threads at once.
void prepare_xml();

// Nothing when the text is not well-formed XML, has a document type declaration or nests
// deeper than kMaxXmlDepth.
XmlDoc parse_xml(std::string_view text);

bool has_name(const xmlNode* node, const char* name);
// The node's text content (its text and CDATA children, entity references never expanded).
std::string text_of(const xmlNode* node);
// The first element child with that name, or null.
const xmlNode* child_named(const xmlNode* node, const char* name);
std::string attribute(const xmlNode* node, const char* name);

}  // namespace lockwren::format
