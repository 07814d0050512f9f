#pragma once

#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace wordsky {

/// The named operations a controller offers to its screen template, so that a control can
/// say `onClick="sendEmoji:3"`: the name selects the operation, the text after ':' is its
/// argument. An operation declares what argument it takes (none, a text or an integer), and a
/// binding whose argument does not fit fails the template load.
class OperationTable {
  public:
    enum class Argument { None, Text, Integer };
    using Operation = std::function<void(const std::string& argument)>;

    /// An operation that takes the argument text as written ("" when absent).
    void add(const std::string& name, Operation op) {
        ops_[name] = {Argument::Text, std::move(op)};
    }
    /// An operation that takes no argument.
    void add(const std::string& name, std::function<void()> op) {
        ops_[name] = {Argument::None, [op = std::move(op)](const std::string&) { op(); }};
    }
    /// An operation whose argument is a decimal integer ("sendEmoji:3").
    void add(const std::string& name, std::function<void(int)> op) {
        ops_[name] = {Argument::Integer, [op = std::move(op)](const std::string& argument) {
                          if (auto value = parseInteger(argument)) op(*value);
                      }};
    }
    bool has(const std::string& name) const { return ops_.contains(name); }
    /// Why a binding cannot write `argument` after `name`, or "" when it can (or there is no
    /// such operation; `has` tells that).
    std::string argumentError(const std::string& name, const std::string& argument) const {
        auto it = ops_.find(name);
        if (it == ops_.end()) return "";
        switch (it->second.argument) {
            case Argument::None:
                return argument.empty() ? "" : "operation \"" + name + "\" takes no argument";
            case Argument::Integer:
                return parseInteger(argument)
                           ? ""
                           : "operation \"" + name + "\" needs an integer argument, not \"" +
                                 argument + "\"";
            case Argument::Text:
                return "";
        }
        return "";
    }
    /// Runs `name` with `argument` (a control's value, such as a toggle's "true", is passed
    /// here too; an operation without argument ignores it). False when there is no such
    /// operation or an integer operation gets something else.
    bool call(const std::string& name, const std::string& argument) const {
        auto it = ops_.find(name);
        if (it == ops_.end()) return false;
        if (it->second.argument == Argument::Integer && !parseInteger(argument)) return false;
        it->second.run(argument);
        return true;
    }

    /// A whole decimal integer that fits an int ("-3", "10"); nullopt for anything else.
    static std::optional<int> parseInteger(std::string_view text) {
        int value = 0;
        const char* end = text.data() + text.size();
        const auto [at, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc() || at != end) return std::nullopt;
        return value;
    }

  private:
    struct Entry {
        Argument argument = Argument::Text;
        Operation run;
    };
    std::map<std::string, Entry> ops_;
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
