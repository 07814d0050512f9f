#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/rect_transform.h"

namespace wordsky {

class World;

/// One object of a scene: a name, a tag, an active flag, a transform, an optional UI rect,
/// ordered children and components. Nodes own their children and components.
class Node {
  public:
    explicit Node(std::string name = "Node");
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    /// The node's own flag; see `activeInHierarchy` for the effective state.
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active) { active_ = active; }

    Node* parent() const { return parent_; }
    /// True when this node is `subtree` or lies anywhere under it.
    bool isWithin(const Node& subtree) const;
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    Node* childAt(std::size_t index) const;
    /// The first direct child called `name`, or null.
    Node* child(std::string_view name) const;
    /// Walks a path of child names separated by '/', e.g. "Popup/Buttons/Button1".
    Node* find(std::string_view path) const;
    /// The path from the scene (or persistent) root down to this node, e.g. "Canvas/Popup".
    std::string path() const;
    /// Index among the parent's children (0 for a root).
    std::size_t siblingIndex() const;

    /// Appends `child` (which must have no parent) and, when this node is in a world, wakes
    /// the components of the new subtree. Returns the child.
    Node& addChild(std::unique_ptr<Node> child);
    Node& addChild(std::string name) { return addChild(std::make_unique<Node>(std::move(name))); }
    /// Moves this node under `newParent` (at the end). The node keeps its identity.
    void setParent(Node& newParent);
    /// Removes and returns this node from its parent without destroying it.
    std::unique_ptr<Node> detach();
    /// Marks this node for destruction at the end of the frame (immediately when not in a world).
    void destroy();
    bool isDestroyed() const { return destroyed_; }

    World* world() const { return world_; }

    // Transform. Positions are in world units for scene objects and canvas units for UI.
    Vec3 position{};
    Vec3 scale{1.0f, 1.0f, 1.0f};
    float rotationZ = 0.0f;  ///< in degrees, counter-clockwise
    /// Opacity multiplied down the hierarchy when drawing (0..1).
    float alpha = 1.0f;
    /// Present on UI nodes: their layout inside the parent's rect.
    bool hasRect = false;
    RectTransform rect;

    /// Adds a component of type T constructed from `args`; it wakes now if the node is in a world.
    template <typename T, typename... Args>
    T& addComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attachComponent(std::move(component));
        return ref;
    }
    Component& attachComponent(std::unique_ptr<Component> component);

    /// The first component of type T (or derived), or null.
    template <typename T>
    T* getComponent() const {
        for (const auto& c : components_) {
            if (c->destroyed_) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    /// The first T on this node or its descendants (depth first), or null.
    template <typename T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (const auto& child : children_) {
            if (auto* t = child->getComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    /// Every T on this node and its descendants, depth first.
    template <typename T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    /// The first T on this node or its ancestors, or null.
    template <typename T>
    T* getComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_) {
            if (auto* t = n->getComponent<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  private:
    friend class World;
    template <typename T>
    void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        }
        for (const auto& child : children_) child->collect<T>(out, includeInactive);
    }
    void enterWorld(World* world);
    void leaveWorld();

    std::string name_;
    std::string tag_;
    bool active_ = true;
    bool destroyed_ = false;
    Node* parent_ = nullptr;
    World* world_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace wordsky
