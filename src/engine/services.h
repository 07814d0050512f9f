#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <typeindex>

namespace wordsky {

/// A service the game needs is not in the world: the message names it.
class MissingService : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The long-lived services of a world (the session, the hub, the word database ...), found by
/// their type. A service object provides itself when it wakes and withdraws when it goes, so a
/// screen reaches it through `get<T>()` instead of a name lookup or a static instance. A
/// service type names itself for error messages with `static constexpr const char*
/// kServiceName`.
class Services {
  public:
    /// Makes `service` the world's `T`. A second provider of the same type replaces the first
    /// (a service object that was restarted).
    template <typename T>
    void provide(T& service) {
        entries_[std::type_index(typeid(T))] = &service;
    }
    /// Removes `service` if it is still the world's `T`.
    template <typename T>
    void withdraw(const T& service) {
        auto it = entries_.find(std::type_index(typeid(T)));
        if (it != entries_.end() && it->second == &service) entries_.erase(it);
    }
    /// The world's `T`, or null.
    template <typename T>
    T* find() const {
        auto it = entries_.find(std::type_index(typeid(T)));
        return it == entries_.end() ? nullptr : static_cast<T*>(it->second);
    }
    /// The world's `T`. Throws `MissingService` naming it when there is none.
    template <typename T>
    T& get() const {
        if (T* s = find<T>()) return *s;
        throw MissingService(std::string("the service ") + T::kServiceName +
                             " is missing from this world");
    }

  private:
    std::map<std::type_index, void*> entries_;
};

}  // namespace wordsky
