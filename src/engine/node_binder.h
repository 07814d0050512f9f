#pragma once

#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/node.h"
#include "engine/properties.h"

namespace wordsky {

/// Finds, in a scene just built from its template, the elements its controller drives. An
/// element is named as in the template: a bare name ("wordText") is the first node of that
/// name in the scene, depth first and hidden ones included; a path ("Canvas/Popup/Title")
/// starts at a top-level node. A required element that is missing throws `TemplateError`
/// naming the template and the element, and the scene is not switched to.
class NodeBinder {
  public:
    NodeBinder(std::string templatePath, std::string controllerName, std::vector<Node*> roots)
        : templatePath_(std::move(templatePath)),
          controller_(std::move(controllerName)),
          roots_(std::move(roots)) {}

    /// The element `name`; throws when it is missing.
    Node& require(std::string_view name) const;
    /// The `T` component of element `name`; throws when the element or its `T` is missing.
    template <typename T>
    T& require(std::string_view name) const {
        Node& node = require(name);
        if (T* c = node.getComponent<T>()) return *c;
        fail(name, "has no " + componentName<T>() + " component");
    }
    /// The element at `path` below `parent` (an element found before, such as a button whose
    /// label is its child "Text"); throws when it is missing.
    Node& require(Node& parent, std::string_view path) const;
    /// The `T` component of the element at `path` below `parent`; throws when it is missing.
    template <typename T>
    T& require(Node& parent, std::string_view path) const {
        Node& node = require(parent, path);
        if (T* c = node.getComponent<T>()) return *c;
        fail(parent.name() + "/" + std::string(path),
             "has no " + componentName<T>() + " component");
    }
    /// The element `name`, or null.
    Node* optional(std::string_view name) const;
    /// The `T` component of element `name`, or null.
    template <typename T>
    T* optional(std::string_view name) const {
        Node* node = optional(name);
        return node ? node->getComponent<T>() : nullptr;
    }

  private:
    template <typename T>
    static std::string componentName() {
        return readableTypeName(typeid(T).name());
    }
    static std::string readableTypeName(const char* mangled);
    [[noreturn]] void fail(std::string_view name, const std::string& what) const;

    std::string templatePath_;
    std::string controller_;
    std::vector<Node*> roots_;
};

}  // namespace wordsky
