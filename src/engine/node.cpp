/*
 * Keeps the node tree consistent: a parent owns its children through unique_ptr, while parent_ and
 * world_ are plain back pointers that have to follow every change of ownership. A subtree joining
 * a world is first told about it and only then woken, whether it arrives by addChild or setParent.
 * Destruction is queued when the node is in a world and immediate otherwise.
 */
#include "engine/node.h"

#include <algorithm>

#include "engine/world.h"

namespace wordsky {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() = default;

bool Node::activeInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->active_ || n->destroyed_) return false;
    }
    return true;
}

bool Node::isWithin(const Node& subtree) const {
    for (const Node* n = this; n; n = n->parent()) {
        if (n == &subtree) return true;
    }
    return false;
}

Node* Node::childAt(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

Node* Node::child(std::string_view name) const {
    for (const auto& c : children_) {
        if (!c->destroyed_ && c->name_ == name) return c.get();
    }
    return nullptr;
}

Node* Node::find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty() && current) {
        const auto slash = path.find('/');
        const auto segment = path.substr(0, slash);
        // Empty segments are skipped, so "A//B" resolves like "A/B", and an empty path yields this
        // node itself.
        if (!segment.empty()) current = current->child(segment);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(current);
}

std::string Node::path() const {
    std::vector<const Node*> chain;
    // Stops before the node that has no parent, so the root's name is left out and a root's own
    // path is "". For Popup under Canvas the chain is Popup, Canvas, read backwards below.
    for (const Node* n = this; n && n->parent_; n = n->parent_) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->name_;
    }
    return out;
}

std::size_t Node::siblingIndex() const {
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) return i;
    }
    return 0;
}

Node& Node::addChild(std::unique_ptr<Node> child) {
    Node& ref = *child;
    child->parent_ = this;
    children_.push_back(std::move(child));
    if (world_) {
        // The whole subtree must know its world before wake runs on it.
        ref.enterWorld(world_);
        world_->wake(ref);
    }
    return ref;
}

std::unique_ptr<Node> Node::detach() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [&](const auto& c) { return c.get() == this; });
    // Ownership moves out of the slot first; erasing a slot that still held the node would delete
    // it.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    return self;
}

void Node::setParent(Node& newParent) {
    if (&newParent == parent_ || &newParent == this) return;
    World* w = world_;
    auto self = detach();
    if (!self) return;
    self->parent_ = &newParent;
    newParent.children_.push_back(std::move(self));
    // Moving within one world keeps the components awake; entering a world wakes them.
    if (newParent.world_ && newParent.world_ != w) {
        enterWorld(newParent.world_);
        newParent.world_->wake(*this);
    } else if (!newParent.world_) {
        leaveWorld();
    }
}

void Node::destroy() {
    if (destroyed_) return;
    if (world_) {
        world_->queueDestroy(*this);
        return;
    }
    destroyed_ = true;
    // No member may be touched after this call, since this object is gone.
    if (parent_) detach();  // the unique_ptr returned here frees the node
}

Component& Node::attachComponent(std::unique_ptr<Component> component) {
    component->node_ = this;
    Component& ref = *component;
    components_.push_back(std::move(component));
    if (world_) world_->wake(*this);
    return ref;
}

void Node::enterWorld(World* world) {
    world_ = world;
    for (auto& c : children_) c->enterWorld(world);
}

void Node::leaveWorld() {
    world_ = nullptr;
    for (auto& c : children_) c->leaveWorld();
}

}  // namespace wordsky
