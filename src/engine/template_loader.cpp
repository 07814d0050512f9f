/*
 * Turns XML templates into node trees in two stages. Text is first parsed into plain
 * TemplateElement trees, which load() caches by path; buildNode() then walks such a tree and
 * creates nodes and components, so one parse serves many builds. An instance element joins the
 * stages: while its node is built, the prefab's tree is loaded, copied with the overrides merged
 * in, and built in turn. Cached trees are shared and stay const, so changes for one instance go
 * into a copy.
 */
#include "engine/template_loader.h"

#include <algorithm>
#include <pugixml.hpp>

namespace wordsky {

// One template after parsing. rootTag is "scene" or "prefab", since parse() rejects the rest, and
// a prefab has exactly one entry in nodes, which is why buildPrefab() may call front() unchecked.
struct TemplateLoader::Parsed {
    std::string fileName;
    std::string rootTag;
    std::vector<TemplateElement> nodes;
};

namespace {

int lineOf(const std::string& text, std::ptrdiff_t offset) {
    if (offset < 0) return 0;
    const auto end =
        text.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(text.size()));
    return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

// Copies an element and its subtree out of the pugixml document, which parse() drops on return.
// Text and comments are left out; of two attributes with one name the last stays.
TemplateElement convert(const pugi::xml_node& xml, const std::string& text) {
    TemplateElement e;
    e.tag = xml.name();
    e.line = lineOf(text, xml.offset_debug());
    for (const auto& a : xml.attributes()) e.attributes[a.name()] = a.value();
    for (const auto& c : xml.children()) {
        if (c.type() == pugi::node_element) e.children.push_back(convert(c, text));
    }
    return e;
}

// Gives messages the form file:line: reason. buildNode() looks for ".xml:" in a message to see
// whether a place is already named, so the two must change together.
[[noreturn]] void fail(const std::string& file, int line, const std::string& reason) {
    throw TemplateError(file + ":" + std::to_string(line) + ": " + reason);
}

// Call this after the reads: an attribute still unread by then counts as unknown and ends the
// build. Only the first one is reported.
void checkUnused(const Properties& props, const std::string& file, int line,
                 const std::string& what) {
    auto unused = props.unused();
    if (!unused.empty())
        fail(file, line, "unknown attribute \"" + unused.front() + "\" on " + what);
}

// Follows one name per path segment: "Panel/Label" finds the child Panel, then Label among its
// children. An empty path or "." gives the root, the first of equal names wins, and null means a
// segment had no match. Nodes of a nested prefab are out of reach, because an instance element
// doesn't hold them.
TemplateElement* findElement(TemplateElement& root, std::string_view path) {
    TemplateElement* current = &root;
    while (!path.empty() && path != "." && current) {
        const auto slash = path.find('/');
        const auto segment = path.substr(0, slash);
        TemplateElement* next = nullptr;
        for (auto& child : current->children) {
            const bool isNode = child.tag == "node" || child.tag == "instance";
            auto name = child.attributes.find("name");
            if (isNode && name != child.attributes.end() && name->second == segment) {
                next = &child;
                break;
            }
        }
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return current;
}

/// The prefab's root element with the `<override path="...">` children of `instance` merged
/// in: their attributes replace the named node's, and a component element inside an override
/// replaces the attributes (and, when it has any, the child elements) of the node's component
/// of that type.
TemplateElement withOverrides(const TemplateElement& prefabRoot, const TemplateElement& instance,
                              const std::string& file, const std::string& prefab) {
    // The copy is needed because prefabRoot belongs to the cached tree that later instances share.
    // Overrides change it in document order, so a later one wins, and after one that renames a
    // node later paths must use the new name.
    TemplateElement root = prefabRoot;
    for (const auto& override : instance.children) {
        if (override.tag != "override") continue;
        auto pathIt = override.attributes.find("path");
        if (pathIt == override.attributes.end())
            fail(file, override.line, "<override> needs a path attribute");
        TemplateElement* target = findElement(root, pathIt->second);
        if (!target) {
            fail(file, override.line,
                 "<override> path \"" + pathIt->second + "\" names no node of prefab \"" + prefab +
                     "\"");
        }
        for (const auto& [key, value] : override.attributes) {
            if (key != "path") target->attributes[key] = value;
        }
        for (const auto& component : override.children) {
            auto it =
                std::find_if(target->children.begin(), target->children.end(),
                             [&](const TemplateElement& e) { return e.tag == component.tag; });
            // Only components the node already has can be changed; a child node needs an override
            // with its own path.
            if (component.tag == "node" || component.tag == "instance" ||
                it == target->children.end()) {
                fail(file, component.line,
                     "<override> path \"" + pathIt->second + "\" has no <" + component.tag +
                         "> to change");
            }
            for (const auto& [key, value] : component.attributes) it->attributes[key] = value;
            // Child elements are replaced as a whole, not merged: three in the prefab and one in
            // the override leave one.
            if (!component.children.empty()) it->children = component.children;
        }
    }
    return root;
}

}  // namespace

// Both references are kept, so their objects must outlive the loader.
TemplateLoader::TemplateLoader(Resources& resources, const ComponentRegistry& components)
    : resources_(resources), components_(components) {}

std::shared_ptr<const TemplateLoader::Parsed> TemplateLoader::parse(const std::string& fileName,
                                                                    const std::string& xml) {
    pugi::xml_document doc;
    const auto result = doc.load_buffer(xml.data(), xml.size());
    if (!result)
        fail(fileName, lineOf(xml, result.offset),
             std::string("malformed XML: ") + result.description());
    auto parsed = std::make_shared<Parsed>();
    parsed->fileName = fileName;
    const auto root = doc.document_element();
    parsed->rootTag = root.name();
    if (parsed->rootTag != "scene" && parsed->rootTag != "prefab") {
        fail(fileName, lineOf(xml, root.offset_debug()),
             "the root element must be <scene> or <prefab>");
    }
    for (const auto& c : root.children()) {
        if (c.type() != pugi::node_element) continue;
        auto e = convert(c, xml);
        if (e.tag != "node" && e.tag != "instance")
            fail(fileName, e.line, "expected <node>, found <" + e.tag + ">");
        parsed->nodes.push_back(std::move(e));
    }
    if (parsed->rootTag == "prefab" && parsed->nodes.size() != 1) {
        fail(fileName, lineOf(xml, root.offset_debug()), "a prefab holds exactly one <node>");
    }
    return parsed;
}

// The cache key is the path without ".xml". Nothing here removes an entry, and a template that
// fails to parse is not stored, so the next call tries it again.
std::shared_ptr<const TemplateLoader::Parsed> TemplateLoader::load(const std::string& path) {
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    auto text = resources_.text(path);
    if (!text) throw TemplateError(path + ".xml: template not found");
    auto parsed = parse(path + ".xml", *text);
    cache_[path] = parsed;
    return parsed;
}

std::vector<std::unique_ptr<Node>> TemplateLoader::buildScene(const std::string& path,
                                                              const OperationTable* operations) {
    auto parsed = load(path);
    std::vector<std::unique_ptr<Node>> out;
    for (const auto& e : parsed->nodes) out.push_back(buildNode(*parsed, e, operations, 0));
    return out;
}

std::unique_ptr<Node> TemplateLoader::buildPrefab(const std::string& path,
                                                  const OperationTable* operations) {
    auto parsed = load(path);
    if (parsed->rootTag != "prefab") throw TemplateError(parsed->fileName + ": not a prefab");
    return buildNode(*parsed, parsed->nodes.front(), operations, 0);
}

std::vector<std::unique_ptr<Node>> TemplateLoader::buildFromText(const std::string& fileName,
                                                                 const std::string& xml,
                                                                 const OperationTable* operations) {
    auto parsed = parse(fileName, xml);
    std::vector<std::unique_ptr<Node>> out;
    for (const auto& e : parsed->nodes) out.push_back(buildNode(*parsed, e, operations, 0));
    return out;
}

// Creates the node for one element and, by recursion, its subtree. An instance first becomes its
// prefab's root and then gets its own attributes on top, so the instance beats an override of ".",
// which beats the prefab. Depth grows with each child level and each nested prefab; 64 still
// passes and 65 fails, which ends a prefab that contains itself.
std::unique_ptr<Node> TemplateLoader::buildNode(const Parsed& file, const TemplateElement& element,
                                                const OperationTable* operations, int depth) {
    if (depth > 64)
        fail(file.fileName, element.line, "nodes nested too deeply (or a prefab includes itself)");
    Properties props(element.attributes, operations);
    std::unique_ptr<Node> node;
    try {
        if (element.tag == "instance") {
            const std::string prefab = props.string("prefab");
            if (prefab.empty())
                fail(file.fileName, element.line, "<instance> needs a prefab attribute");
            auto nested = load("Prefabs/" + prefab);
            if (nested->rootTag != "prefab")
                fail(file.fileName, element.line, "\"" + prefab + "\" is not a prefab");
            node = buildNode(*nested,
                             withOverrides(nested->nodes.front(), element, file.fileName, prefab),
                             operations, depth + 1);
        } else {
            node = std::make_unique<Node>();
        }
        // Each read passes the current value as its default, so an absent attribute keeps what the
        // prefab set, or the Node's initial value for a plain node.
        node->setName(props.string("name", node->name()));
        node->setTag(props.string("tag", node->tag()));
        node->setActive(props.boolean("active", node->activeSelf()));
        node->position = props.vec3("position", node->position);
        node->scale = props.vec3("scale", node->scale);
        node->rotationZ = props.number("rotation", node->rotationZ);
        node->alpha = props.number("alpha", node->alpha);
        const bool rectGiven = props.has("anchorMin") || props.has("anchorMax") ||
                               props.has("pivot") || props.has("pos") || props.has("size") ||
                               props.has("anchor");
        if (rectGiven) node->hasRect = true;
        if (element.tag == "node" && (props.has("pos") || props.has("size")) &&
            !props.has("anchor") && !props.has("anchorMin") && !props.has("anchorMax")) {
            // A sized element without anchors sits at the centre of its parent. An instance
            // keeps the anchors of its prefab and only moves or resizes it.
            node->rect.anchorMin = {0.5f, 0.5f};
            node->rect.anchorMax = {0.5f, 0.5f};
        }
        if (props.has("anchor")) {
            // Shorthand: one point for both anchors, e.g. anchor="0.5,1" for top centre.
            const Vec2 a = props.vec2("anchor", {0.5f, 0.5f});
            node->rect.anchorMin = a;
            node->rect.anchorMax = a;
        }
        // Read after the shorthand so that the single anchors win: anchor="0.5,1" with
        // anchorMax="1,1" gives (0.5, 1) and (1, 1).
        node->rect.anchorMin = props.vec2("anchorMin", node->rect.anchorMin);
        node->rect.anchorMax = props.vec2("anchorMax", node->rect.anchorMax);
        node->rect.pivot = props.vec2("pivot", node->rect.pivot);
        node->rect.anchoredPosition = props.vec2("pos", node->rect.anchoredPosition);
        node->rect.sizeDelta = props.vec2("size", node->rect.sizeDelta);
    } catch (const TemplateError& e) {
        // Errors from a nested build or from load() already name their file and pass unchanged, so
        // places don't pile up level by level. A bare message gets this element's file and line.
        if (std::string(e.what()).find(".xml:") != std::string::npos) throw;
        fail(file.fileName, element.line, e.what());
    }
    checkUnused(props, file.fileName, element.line, "<" + element.tag + ">");

    for (const auto& child : element.children) {
        if (child.tag == "node" || child.tag == "instance") {
            node->addChild(buildNode(file, child, operations, depth + 1));
            continue;
        }
        // Already merged by withOverrides() before the prefab was built.
        if (child.tag == "override" && element.tag == "instance") continue;
        auto component = components_.create(child.tag);
        if (!component) fail(file.fileName, child.line, "unknown component <" + child.tag + ">");
        Properties cprops(child.attributes, operations);
        try {
            // Runs before the component is attached, so configure() must not rely on its node or
            // world.
            component->configure(cprops, child.children);
        } catch (const TemplateError& e) {
            fail(file.fileName, child.line, std::string(e.what()) + " (in <" + child.tag + ">)");
        }
        checkUnused(cprops, file.fileName, child.line, "<" + child.tag + ">");
        node->attachComponent(std::move(component));
    }
    return node;
}

}  // namespace wordsky
