#include "format/safe_xml.h"

#include <libxml/parser.h>

#include <climits>

namespace lockwren::format {
namespace {

// Walks the tree without recursion, so that the walk itself has no depth to fear.
bool too_deep(const xmlNode* root) {
  int depth = 0;
  for (const xmlNode* node = root; node != nullptr;) {
    if (node->children != nullptr && node->type == XML_ELEMENT_NODE) {
      if (++depth > kMaxXmlDepth) return true;
      node = node->children;
      continue;
    }
    while (node != nullptr && node->next == nullptr) {
      node = node->parent;
      --depth;
      if (node == root || node == nullptr) return false;
    }
    if (node != nullptr) node = node->next;
  }
  return false;
}

}  // namespace

void prepare_xml() { xmlInitParser(); }

XmlDoc parse_xml(std::string_view text) {
  // A document type declaration is where entities are declared; refusing it before parsing
  // leaves nothing to expand.
  if (text.size() > INT_MAX || text.find("<!DOCTYPE") != std::string_view::npos) return nullptr;
  constexpr int kOptions =
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
  XmlDoc doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", kOptions));
  if (!doc || doc->intSubset != nullptr || too_deep(xmlDocGetRootElement(doc.get()))) {
    return nullptr;
  }
  return doc;
}

bool has_name(const xmlNode* node, const char* name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE &&
         xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::string text_of(const xmlNode* node) {
  std::string text;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
        child->content != nullptr) {
      text += reinterpret_cast<const char*>(child->content);
    }
  }
  return text;
}

const xmlNode* child_named(const xmlNode* node, const char* name) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (has_name(child, name)) return child;
  }
  return nullptr;
}

std::string attribute(const xmlNode* node, const char* name) {
  for (const xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
    if (xmlStrcmp(attr->name, reinterpret_cast<const xmlChar*>(name)) == 0 &&
        attr->children != nullptr && attr->children->content != nullptr) {
      return reinterpret_cast<const char*>(attr->children->content);
    }
  }
  return {};
}

}  // namespace lockwren::format
