/*
 * Runs the game's frame loop and owns the two node trees, one for the current scene and one for
 * objects that outlive it. Each pass over the components works on a snapshot of pointers, which
 * holds because destroying a node during a frame just marks and queues it; memory is freed near
 * the frame's end. A scene switch is likewise put off until then, and it builds the new tree
 * completely before it gives up the old one. Lookups walk both trees and skip inactive or
 * destroyed branches.
 */
#include "engine/world.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/physics_world.h"
#include "engine/ui/ui_events.h"

namespace wordsky {
namespace {

bool matchSegments(const Node& node, const std::vector<std::string>& segs, std::size_t i,
                   std::vector<Node*>& out, bool firstOnly);

// The return value matters only with firstOnly, where true stops the search. Otherwise the walk
// goes on and returns false, and the matches are in `out`.
bool matchChildren(const Node& node, const std::vector<std::string>& segs, std::size_t i,
                   std::vector<Node*>& out, bool firstOnly) {
    // Later siblings are drawn on top, so the topmost match comes first.
    for (auto it = node.children().rbegin(); it != node.children().rend(); ++it) {
        const Node& child = **it;
        if (child.isDestroyed() || !child.activeSelf()) continue;
        if (matchSegments(child, segs, i, out, firstOnly) && firstOnly) return true;
    }
    return false;
}

// Does `node` match segment i (and its descendants the rest)?
bool matchSegments(const Node& node, const std::vector<std::string>& segs, std::size_t i,
                   std::vector<Node*>& out, bool firstOnly) {
    const std::string& seg = segs[i];
    if (seg == "**") {
        // Zero segments: try the rest on this same node.
        if (i + 1 == segs.size()) {
            out.push_back(const_cast<Node*>(&node));
            return true;
        }
        if (matchSegments(node, segs, i + 1, out, firstOnly) && firstOnly) return true;
        return matchChildren(node, segs, i, out, firstOnly);
    }
    if (seg != "*" && seg != node.name()) return false;
    if (i + 1 == segs.size()) {
        out.push_back(const_cast<Node*>(&node));
        return true;
    }
    return matchChildren(node, segs, i + 1, out, firstOnly);
}

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> segs;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        auto seg =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Empty segments vanish, so "/Canvas//Popup/" gives "Canvas" and "Popup".
        if (!seg.empty()) segs.push_back(seg);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return segs;
}

// Depth first, a parent before its children, without testing `root` itself. A non-null `tag`
// switches the comparison to tags, and `name` is then ignored.
Node* findActive(const Node& root, const std::string& name, const std::string* tag) {
    for (const auto& child : root.children()) {
        if (child->isDestroyed() || !child->activeSelf()) continue;
        if (tag ? child->tag() == *tag : child->name() == name) return child.get();
        if (Node* found = findActive(*child, name, tag)) return found;
    }
    return nullptr;
}

void findAllTagged(const Node& root, const std::string& tag, std::vector<Node*>& out) {
    for (const auto& child : root.children()) {
        if (child->isDestroyed() || !child->activeSelf()) continue;
        if (child->tag() == tag) out.push_back(child.get());
        findAllTagged(*child, tag, out);
    }
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order of this list;
// templates_ needs resources_ and components_ declared before it.
World::World(WorldConfig config)
    : random_(config.seed ? *config.seed : std::random_device{}()),
      prefs_(std::make_unique<Prefs>(config.prefsFile)),
      resources_(config.resourceRoots),
      device_(config.dataFolder, config.deviceLanguage, config.cacheFolder),
      templates_(resources_, components_),
      physics_(std::make_unique<PhysicsWorld>()),
      uiEvents_(std::make_unique<UiEvents>()),
      audio_(std::make_unique<NullAudioOutput>()),
      persistentRoot_(std::make_unique<Node>("DontDestroyOnLoad")),
      sceneRoot_(std::make_unique<Node>("")) {
    registerEngineComponents(components_);
    persistentRoot_->enterWorld(this);
    sceneRoot_->enterWorld(this);
}

World::~World() {
    // Components may reach the world from onDestroy; tear the scene down while it exists.
    destroyNow(*sceneRoot_);
    // Goes last, so onDestroy hooks of scene components can still find persistent objects.
    destroyNow(*persistentRoot_);
}

template <typename Fn>
void World::callSafely(Component& c, const char* hook, Fn&& fn) {
    // A hook that throws ends alone; the pass goes on with the next component.
    try {
        fn();
    } catch (const std::exception& e) {
        log().error("{}.{} on {} threw: {}", c.typeName(), hook, c.node().path(), e.what());
    }
}

void World::collectComponents(Node& node, std::vector<Component*>& out, bool activeOnly) {
    // With activeOnly, an inactive node cuts off its whole subtree, even children that are active
    // themselves.
    if (node.isDestroyed() || (activeOnly && !node.activeSelf())) return;
    for (auto& c : node.components_) {
        if (!c->destroyed_ && (!activeOnly || c->enabled_)) out.push_back(c.get());
    }
    for (auto& child : node.children_) collectComponents(*child, out, activeOnly);
}

template <typename Fn>
void World::forEachComponent(Fn&& fn, bool activeOnly) {
    // Snapshot first: hooks may add, move or destroy nodes while we iterate.
    std::vector<Component*> list;
    list.reserve(lastComponentCount_);
    collectComponents(*persistentRoot_, list, activeOnly);
    collectComponents(*sceneRoot_, list, activeOnly);
    for (Component* c : list) {
        // An earlier hook in this pass may have destroyed or disabled this component, so the
        // snapshot is checked again. Components added during the pass wait for the next one.
        if (c->destroyed_) continue;
        if (activeOnly && !c->isActiveAndEnabled()) continue;
        fn(*c);
    }
    lastComponentCount_ = list.size();
}

void World::frame(double realSeconds) {
    const int steps = clock_.beginFrame(realSeconds);
    audio_->advance(clock_.unscaledDeltaTime());
    input_.beginFrame();
    uiEvents_->process(*this);
    timers_.run(clock_.time(), clock_.unscaledTime());
    forEachComponent(
        [this](Component& c) {
            // A component starts right before its first update, so one component may update before
            // a later one has started. The flag is set first, so a start() that throws is not
            // repeated.
            if (!c.started_) {
                c.started_ = true;
                callSafely(c, "start", [&] { c.start(); });
            }
            // start() may have disabled its own component.
            if (!c.destroyed_ && c.isActiveAndEnabled())
                callSafely(c, "update", [&] { c.update(); });
        },
        true);
    // The clock decides how many fixed steps this frame gets. Every step runs the fixedUpdate
    // hooks first and then moves the physics, so changes they make count in the same step.
    for (int i = 0; i < steps; ++i) {
        forEachComponent(
            [this](Component& c) {
                // Components created during the update pass have not started yet; they get no
                // fixed or late updates until they have.
                if (c.started_) callSafely(c, "fixedUpdate", [&] { c.fixedUpdate(); });
            },
            true);
        physics_->step(static_cast<float>(Clock::kFixedDelta));
    }
    forEachComponent(
        [this](Component& c) {
            if (c.started_) callSafely(c, "lateUpdate", [&] { c.lateUpdate(); });
        },
        true);
    // Must come before the switch: the queue holds raw pointers into the scene tree, which
    // switchScene() frees.
    flushDestroyed();
    if (pendingScene_) switchScene();
    if (renderer_) renderer_->render(*this);
}

void World::loadScene(const std::string& name) {
    pendingScene_ = name;
}

Controller* World::sceneController() const {
    // switchScene() puts the controller on the scene root itself, so no search of the tree is
    // needed.
    return sceneRoot_->getComponent<Controller>();
}

void World::markPersistent(Node& node) {
    Node* top = &node;
    // Climbs to the node just below either root. Marking "Canvas/Popup/Icon" therefore moves all
    // of Canvas, since a child cannot outlive its parent.
    while (top->parent() && top->parent() != sceneRoot_.get() &&
           top->parent() != persistentRoot_.get()) {
        top = top->parent();
    }
    if (top->parent() == persistentRoot_.get()) return;
    top->setParent(*persistentRoot_);
}

void World::switchScene() {
    // Copied before the reset, which destroys the stored string. With the request cleared, a
    // loadScene() from a hook below counts for the next frame.
    const std::string name = *pendingScene_;
    pendingScene_.reset();
    const auto* entry = scenes_.find(name);
    if (!entry) {
        sceneLoadError_ = "scene \"" + name + "\" is not registered";
        log().error("{}; staying on \"{}\"", sceneLoadError_, sceneName_);
        return;
    }
    std::unique_ptr<Controller> controller;
    if (entry->controller) {
        controller = entry->controller();
        // Operations are registered before the build, because buildScene() receives them.
        controller->registerOperations(controller->operations());
    }
    std::vector<std::unique_ptr<Node>> nodes;
    try {
        // Build the new scene before tearing down the old one, so that a broken template
        // leaves the player on a working screen.
        nodes = templates_.buildScene(entry->templatePath,
                                      controller ? &controller->operations() : nullptr);
        if (controller) {
            std::vector<Node*> roots;
            for (const auto& n : nodes) roots.push_back(n.get());
            // Inside the try block, so a TemplateError from binding also leaves the old scene in
            // place.
            controller->bindNodes(NodeBinder(entry->templatePath, controller->typeName(), roots));
        }
    } catch (const TemplateError& e) {
        sceneLoadError_ = "scene \"" + name + "\" cannot be loaded: " + e.what();
        log().error("{}", sceneLoadError_);
        return;
    }
    sceneLoadError_.clear();
    // From here on the switch goes through. Pointer state is dropped and the onDestroy hooks run
    // while the old nodes still exist; replacing sceneRoot_ then frees them.
    uiEvents_->reset();
    destroyNow(*sceneRoot_);
    sceneRoot_ = std::make_unique<Node>(name);
    sceneName_ = name;
    // As a component of the root, the controller comes first in the snapshot, so it awakes before
    // the scene's nodes do.
    if (controller) sceneRoot_->components_.push_back(std::move(controller));
    for (auto& n : sceneRoot_->components_) n->node_ = sceneRoot_.get();
    for (auto& n : nodes) {
        // The nodes are linked by hand, so both directions must be set: parent_ for walks up,
        // children_ for ownership.
        n->parent_ = sceneRoot_.get();
        sceneRoot_->children_.push_back(std::move(n));
    }
    // Before wake(), so awake hooks can already reach the world and the complete new scene.
    sceneRoot_->enterWorld(this);
    wake(*sceneRoot_);
}

void World::wake(Node& subtreeRoot) {
    std::vector<Component*> list;
    // Inactive nodes and disabled components awake too; just start and the updates wait for
    // activity. awoken_ makes it harmless to wake a subtree twice.
    collectComponents(subtreeRoot, list, false);
    for (Component* c : list) {
        if (c->awoken_ || c->destroyed_) continue;
        c->awoken_ = true;
        callSafely(*c, "awake", [&] { c->awake(); });
    }
}

void World::queueDestroy(Node& node) {
    // Inside a subtree that is already going away: nothing more to do.
    for (const Node* n = &node; n; n = n->parent()) {
        if (n->destroyed_) return;
    }
    // Lookups and drawing skip the node from now on, but its memory stays until flushDestroyed().
    // Descendants are not marked here; the walk above finds them through their ancestor.
    node.destroyed_ = true;
    destroyQueue_.push_back(&node);
}

void World::flushDestroyed() {
    // An onDestroy hook may queue further nodes. They land in the emptied queue and get a round of
    // their own.
    while (!destroyQueue_.empty()) {
        std::vector<Node*> queue;
        queue.swap(destroyQueue_);
        // Every onDestroy runs before any memory is freed, so a hook may still look at its
        // neighbours, and a node queued inside a subtree queued earlier stays valid.
        for (Node* node : queue) {
            uiEvents_->forget(*node);
            destroyNow(*node);
        }
        std::vector<std::unique_ptr<Node>> freed;
        for (Node* node : queue) {
            // A node without a parent, such as either root, has no owner to detach it from and
            // stays allocated.
            if (node->parent()) freed.push_back(node->detach());
        }
    }
}

void World::destroyNow(Node& node) {
    std::vector<Component*> list;
    collectAll(node, list);
    for (Component* c : list) {
        // A child queued before its parent is reached twice, by itself and through the parent;
        // this keeps onDestroy to one call.
        if (c->destroyed_) continue;
        c->destroyed_ = true;
        timers_.cancelOwnedBy(c);
        // onDestroy pairs with awake, so a component that never awoke gets neither. Its timers are
        // cancelled in any case.
        if (c->awoken_) callSafely(*c, "onDestroy", [&] { c->onDestroy(); });
        c->alive_.reset();
    }
    node.destroyed_ = true;
}

void World::collectAll(Node& node, std::vector<Component*>& out) {
    // The whole subtree is marked before the first onDestroy runs, so a hook that queues a node
    // inside it has no effect.
    node.destroyed_ = true;
    for (auto& c : node.components_) out.push_back(c.get());
    for (auto& child : node.children_) collectAll(*child, out);
}

Node* World::findByName(const std::string& name) const {
    // Persistent objects win over scene objects of the same name; the path lookups below search
    // the scene first instead.
    if (Node* n = findActive(*persistentRoot_, name, nullptr)) return n;
    return findActive(*sceneRoot_, name, nullptr);
}

Node* World::findByTag(const std::string& tag) const {
    if (Node* n = findActive(*persistentRoot_, "", &tag)) return n;
    return findActive(*sceneRoot_, "", &tag);
}

std::vector<Node*> World::findAllByTag(const std::string& tag) const {
    std::vector<Node*> out;
    findAllTagged(*persistentRoot_, tag, out);
    findAllTagged(*sceneRoot_, tag, out);
    return out;
}

std::vector<Node*> World::findAllPaths(const std::string& path) const {
    std::vector<Node*> out;
    const auto segs = splitPath(path);
    if (segs.empty()) return out;
    for (const Node* root : {sceneRoot_.get(), persistentRoot_.get()}) {
        // The search begins with the root's children, so the root's own name is not part of a
        // path.
        matchChildren(*root, segs, 0, out, false);
    }
    std::vector<Node*> unique;
    for (Node* n : out) {
        if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(n);
    }
    return unique;
}

Node* World::findPath(const std::string& path) const {
    std::vector<Node*> out;
    const auto segs = splitPath(path);
    if (segs.empty()) return nullptr;
    for (const Node* root : {sceneRoot_.get(), persistentRoot_.get()}) {
        if (matchChildren(*root, segs, 0, out, true)) return out.front();
    }
    return nullptr;
}

Node* World::instantiate(const std::string& prefab, Node& parent) {
    Controller* controller = sceneController();
    try {
        auto node = templates_.buildPrefab("Prefabs/" + prefab,
                                           controller ? &controller->operations() : nullptr);
        // The prefab is built completely before it joins the tree, so a failure leaves `parent`
        // unchanged. The parent owns the node; the caller gets a plain pointer.
        return &parent.addChild(std::move(node));
    } catch (const TemplateError& e) {
        log().error("prefab \"{}\" cannot be instantiated: {}", prefab, e.what());
        return nullptr;
    }
}

void World::setApplicationPaused(bool paused) {
    // Set before the hooks run, so applicationPaused() already gives them the new value. Inactive
    // components are told as well.
    paused_ = paused;
    forEachComponent(
        [&](Component& c) {
            callSafely(c, "onApplicationPause", [&] { c.onApplicationPause(paused); });
        },
        false);
}

void World::setApplicationFocused(bool focused) {
    forEachComponent(
        [&](Component& c) {
            callSafely(c, "onApplicationFocus", [&] { c.onApplicationFocus(focused); });
        },
        false);
}

void World::quit() {
    if (quitSent_) return;
    // Set first, so a hook that calls quit() again returns at once. The device quits after every
    // component has had its notification.
    quitSent_ = true;
    forEachComponent(
        [&](Component& c) { callSafely(c, "onApplicationQuit", [&] { c.onApplicationQuit(); }); },
        false);
    device_.quit();
}

}  // namespace wordsky
