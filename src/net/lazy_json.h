#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wordsky::net {

namespace detail {
/// A parsed text, shared by every part taken from it (a simdjson document).
struct ParsedJson;
}  // namespace detail

/// An optional JSON value that a received frame carries: parsed and checked when the frame is
/// decoded, but built into an nlohmann::json only when someone reads it. Most received events
/// are dispatched to handlers that read little of their payload, or to none at all, and
/// building the tree is most of the cost of a frame.
///
/// It reads like std::optional<nlohmann::json> (has_value, *, ->, value_or, and it converts to
/// `const std::optional<nlohmann::json>&`), so code written against an optional tree keeps
/// working. The tree is built on the first read, once; a value made from an nlohmann::json is
/// built from the start. The first read mutates the object, so one object must not be read from
/// two threads at once (copies may).
class LazyJson {
  public:
    /// What a value is, known without building the tree.
    enum class Kind { None, Null, Boolean, Number, String, Array, Object };

    LazyJson() = default;
    LazyJson(std::nullopt_t) {}
    LazyJson(nlohmann::json value) : value_(std::move(value)) {}
    LazyJson(std::optional<nlohmann::json> value) : value_(std::move(value)) {}

    bool has_value() const { return parsed_ != nullptr || value_.has_value(); }
    explicit operator bool() const { return has_value(); }
    void reset() {
        value_.reset();
        parsed_.reset();
    }

    /// The tree, built now if it was not yet. Undefined when there is no value, as with
    /// std::optional.
    const nlohmann::json& operator*() const { return *built(); }
    nlohmann::json& operator*() { return *built(); }
    const nlohmann::json* operator->() const { return &*built(); }
    nlohmann::json* operator->() { return &*built(); }
    /// Throws std::bad_optional_access when there is no value.
    const nlohmann::json& value() const { return built().value(); }
    nlohmann::json value_or(nlohmann::json fallback) const {
        return has_value() ? **this : std::move(fallback);
    }
    operator const std::optional<nlohmann::json>&() const { return built(); }
    /// The tree, moved out, built now if it was not yet; leaves no value behind.
    std::optional<nlohmann::json> take() {
        auto out = std::move(built());
        reset();
        return out;
    }

    Kind kind() const;
    /// Elements of an array, 0 for anything else.
    std::size_t arraySize() const;
    /// Element `index` of an array, unbuilt while this value is; no value when out of range or
    /// not an array.
    LazyJson arrayElement(std::size_t index) const;
    /// The text of a string value; nullopt for anything else. Valid while this value lives and
    /// is not changed.
    std::optional<std::string_view> stringView() const;

    friend bool operator==(const LazyJson& a, const LazyJson& b) { return a.built() == b.built(); }

  private:
    friend std::optional<LazyJson> parseJsonBoundedLazily(std::string_view, std::string*);

    const std::optional<nlohmann::json>& built() const;
    std::optional<nlohmann::json>& built() {
        return const_cast<std::optional<nlohmann::json>&>(std::as_const(*this).built());
    }

    mutable std::optional<nlohmann::json> value_;
    /// While set, the value is the part `element_` of this parsed text and value_ is not built
    /// yet. The part is kept here, not in a shared object, so that taking one allocates nothing.
    mutable std::shared_ptr<const detail::ParsedJson> parsed_;
    alignas(8) unsigned char element_[16] = {};
};

}  // namespace wordsky::net
