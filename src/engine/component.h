#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wordsky {

class Node;
class World;
class Properties;

/// One element of a template below a component (an animator state, a dropdown option).
struct TemplateElement {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::vector<TemplateElement> children;
    int line = 0;
};

/// Id of a timer started by a component; 0 is never a valid id.
using TimerId = std::uint64_t;

/// Behaviour attached to a node. The world calls the lifecycle hooks on the main thread:
/// `awake` once when the component joins a world, `start` once before its first update,
/// `update` every frame, `fixedUpdate` every fixed step of the scaled clock, `onDestroy`
/// once when the component or its node is destroyed (its timers are already cancelled).
class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    /// After the fixed steps of a frame; animation runs here.
    virtual void lateUpdate() {}
    virtual void onDestroy() {}
    /// `paused` is true when the application goes to the background.
    virtual void onApplicationPause(bool paused) { (void)paused; }
    virtual void onApplicationFocus(bool focused) { (void)focused; }
    virtual void onApplicationQuit() {}

    /// The component's type name as templates and scene dumps spell it.
    virtual std::string typeName() const = 0;
    /// Reads the component's settings from its template element. Throws `TemplateError`
    /// for a bad value; attributes left unread fail the load.
    virtual void configure(Properties& properties, const std::vector<TemplateElement>& children) {
        (void)properties;
        (void)children;
    }

    Node& node() const { return *node_; }
    /// The world this component lives in. Only valid after `awake`.
    World& world() const;
    bool hasWorld() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    /// Enabled and on a node that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// Calls `fn` once after `delaySeconds` of scaled time. The timer dies with the component.
    TimerId invoke(std::function<void()> fn, double delaySeconds);
    /// Calls `fn` after `delaySeconds`, then every `intervalSeconds` (scaled time, > 0).
    TimerId invokeRepeating(std::function<void()> fn, double delaySeconds, double intervalSeconds);
    /// Like `invoke` on the unscaled clock: runs even while the time scale is 0.
    TimerId invokeUnscaled(std::function<void()> fn, double delaySeconds);
    void cancelInvoke(TimerId id);
    /// Cancels every timer this component started.
    void cancelAllInvokes();

    /// The world's service `T` (see `Services`). Throws `MissingService` when the world has
    /// none, so a screen fails where it starts instead of on a null later.
    template <typename T>
    T& service() const;

    /// A token that expires when this component is destroyed. A callback that another object
    /// keeps (a session subscription, a reply of a platform service) holds it and runs only
    /// while the component lives.
    std::weak_ptr<const void> lifetime() const { return alive_; }
    /// Wraps `fn` so that it does nothing once this component is destroyed.
    template <typename Fn>
    auto guarded(Fn fn) const {
        return [token = lifetime(), fn = std::move(fn)](auto&&... args) {
            if (!token.expired()) fn(std::forward<decltype(args)>(args)...);
        };
    }

  private:
    friend class Node;
    friend class World;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    std::shared_ptr<const void> alive_ = std::make_shared<char>(0);
};

}  // namespace wordsky
