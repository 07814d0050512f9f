/*
 * Searches a list of root nodes for template elements and turns a missing one into a
 * TemplateError. optional does the search by name or path and returns null on failure; the require
 * forms end in fail, which throws, so callers get a valid reference.
 */
#include "engine/node_binder.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace wordsky {
namespace {

Node* findByName(Node& node, std::string_view name) {
    if (node.name() == name) return &node;
    for (const auto& child : node.children()) {
        if (Node* found = findByName(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

Node* NodeBinder::optional(std::string_view name) const {
    const auto slash = name.find('/');
    for (Node* root : roots_) {
        if (slash == std::string_view::npos) {
            if (Node* found = findByName(*root, name)) return found;
        } else if (root->name() == name.substr(0, slash)) {
            // For "Canvas/Popup/Title" the root must be named "Canvas" and find receives
            // "Popup/Title"; on failure the later roots are still tried.
            if (Node* found = root->find(name.substr(slash + 1))) return found;
        }
    }
    return nullptr;
}

Node& NodeBinder::require(std::string_view name) const {
    if (Node* node = optional(name)) return *node;
    fail(name, "is missing");
}

Node& NodeBinder::require(Node& parent, std::string_view path) const {
    // find returns the parent for an empty path, which counts as missing here.
    if (Node* node = parent.find(path); node && node != &parent) return *node;
    fail(parent.name() + "/" + std::string(path), "is missing");
}

std::string NodeBinder::readableTypeName(const char* mangled) {
    int status = 0;
    // The demangled buffer comes from malloc, hence free as its deleter.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string text = status == 0 && name ? name.get() : mangled;
    // "wordsky::Text" reads as the template spells it: "Text".
    if (const auto colon = text.rfind("::"); colon != std::string::npos) text.erase(0, colon + 2);
    return text;
}

void NodeBinder::fail(std::string_view name, const std::string& what) const {
    throw TemplateError(templatePath_ + ".xml: " + controller_ + " needs the element \"" +
                        std::string(name) + "\", which " + what);
}

}  // namespace wordsky
