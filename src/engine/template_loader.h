#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/component_registry.h"
#include "engine/node.h"
#include "engine/operations.h"
#include "engine/properties.h"
#include "engine/resources.h"

namespace wordsky {

/// Builds nodes from the XML templates of scenes ("Scenes/<name>") and prefabs
/// ("Prefabs/<name>"). A scene file is `<scene>` with top-level `<node>`s; a prefab file is
/// `<prefab>` with exactly one `<node>`. Inside a node: attributes for the node itself,
/// child elements named after a component type for its components, `<node>` for children
/// and `<instance prefab="...">` for a nested prefab. An instance may change nodes inside its
/// prefab with `<override path="Label">` (path from the prefab's root, "." for the root
/// itself): the override's attributes replace the node's, and a component element inside it
/// (`<Image sprite="..."/>`) replaces attributes of that node's component of the same type.
class TemplateLoader {
  public:
    TemplateLoader(Resources& resources, const ComponentRegistry& components);

    /// The top-level nodes of a scene. Throws `TemplateError` naming file, line and reason.
    std::vector<std::unique_ptr<Node>> buildScene(const std::string& path,
                                                  const OperationTable* operations);
    /// A new copy of a prefab's root node. Throws `TemplateError`.
    std::unique_ptr<Node> buildPrefab(const std::string& path, const OperationTable* operations);
    /// Builds from XML text directly; `fileName` is used in error messages.
    std::vector<std::unique_ptr<Node>> buildFromText(const std::string& fileName,
                                                     const std::string& xml,
                                                     const OperationTable* operations);

  private:
    struct Parsed;
    std::shared_ptr<const Parsed> parse(const std::string& fileName, const std::string& xml);
    std::shared_ptr<const Parsed> load(const std::string& path);
    std::unique_ptr<Node> buildNode(const Parsed& file, const TemplateElement& element,
                                    const OperationTable* operations, int depth);

    Resources& resources_;
    const ComponentRegistry& components_;
    std::map<std::string, std::shared_ptr<const Parsed>> cache_;
};

}  // namespace wordsky
