#pragma once

#include <functional>
#include <map>
#include <string>

namespace wordsky {

/// The named operations a controller offers to its screen template, so that a control can
/// say `onClick="sendEmoji:3"`: the name selects the operation, the text after ':' is its
/// argument ("" when absent).
class OperationTable {
  public:
    using Operation = std::function<void(const std::string& argument)>;

    void add(const std::string& name, Operation op) { ops_[name] = std::move(op); }
    /// Adds an operation that takes no argument.
    void add(const std::string& name, std::function<void()> op) {
        ops_[name] = [op = std::move(op)](const std::string&) { op(); };
    }
    bool has(const std::string& name) const { return ops_.contains(name); }
    /// Runs `name` with `argument`; false when there is no such operation.
    bool call(const std::string& name, const std::string& argument) const {
        auto it = ops_.find(name);
        if (it == ops_.end()) return false;
        it->second(argument);
        return true;
    }
    const std::map<std::string, Operation>& all() const { return ops_; }

  private:
    std::map<std::string, Operation> ops_;
};

/// A binding written in a template: "name" or "name:argument".
struct OperationRef {
    std::string name;
    std::string argument;

    static OperationRef parse(const std::string& text) {
        const auto colon = text.find(':');
        if (colon == std::string::npos) return {text, ""};
        return {text.substr(0, colon), text.substr(colon + 1)};
    }
    bool empty() const { return name.empty(); }
};

}  // namespace wordsky
