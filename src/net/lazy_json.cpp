#include "net/lazy_json.h"

#include <simdjson.h>

#include <cstring>
#include <type_traits>

#include "net/json_limits.h"

namespace wordsky::net {

namespace detail {
struct ParsedJson {
    simdjson::dom::document document;
};
}  // namespace detail

namespace {

using simdjson::dom::element_type;

static_assert(sizeof(simdjson::dom::element) == 16 &&
              std::is_trivially_copyable_v<simdjson::dom::element>);

/// Texts up to this size reuse their thread's parser; a larger one gets a parser of its own,
/// so that one big frame does not leave megabytes behind on every thread that saw it.
constexpr std::size_t kReusedParserBytes = 64 * 1024;

/// The tree nlohmann::json::parse() would build from the same text: non-negative integers are
/// unsigned, and of repeated keys the last one wins.
nlohmann::json build(simdjson::dom::element e) {
    switch (e.type()) {
        case element_type::ARRAY: {
            const simdjson::dom::array array = e.get_array().value_unsafe();
            nlohmann::json out = nlohmann::json::array();
            auto& elements = out.get_ref<nlohmann::json::array_t&>();
            elements.reserve(array.size());
            for (const auto element : array) elements.push_back(build(element));
            return out;
        }
        case element_type::OBJECT: {
            const simdjson::dom::object object = e.get_object().value_unsafe();
            nlohmann::json out = nlohmann::json::object();
            auto& fields = out.get_ref<nlohmann::json::object_t&>();
            for (const auto field : object) {
                fields.insert_or_assign(std::string(field.key), build(field.value));
            }
            return out;
        }
        case element_type::INT64: {
            const std::int64_t value = e.get_int64().value_unsafe();
            if (value >= 0) return static_cast<std::uint64_t>(value);
            return value;
        }
        case element_type::UINT64:
            return e.get_uint64().value_unsafe();
        case element_type::DOUBLE:
            return e.get_double().value_unsafe();
        case element_type::STRING:
            return std::string(e.get_string().value_unsafe());
        case element_type::BOOL:
            return e.get_bool().value_unsafe();
        case element_type::NULL_VALUE:
            break;
    }
    return nullptr;
}

simdjson::dom::parser makeParser() {
    simdjson::dom::parser parser;
    // Depth as the limit counts it: `[]` is 1, and simdjson refuses a text deeper than this.
    if (parser.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, kMaxJsonDepth) !=
        simdjson::SUCCESS) {
        throw std::bad_alloc();
    }
    return parser;
}

simdjson::dom::parser& threadParser() {
    thread_local simdjson::dom::parser parser = makeParser();
    return parser;
}

LazyJson::Kind kindOf(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded:
            return LazyJson::Kind::Null;
        case nlohmann::json::value_t::boolean:
            return LazyJson::Kind::Boolean;
        case nlohmann::json::value_t::string:
            return LazyJson::Kind::String;
        case nlohmann::json::value_t::array:
            return LazyJson::Kind::Array;
        case nlohmann::json::value_t::object:
            return LazyJson::Kind::Object;
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
        case nlohmann::json::value_t::binary:
            break;
    }
    return LazyJson::Kind::Number;
}

simdjson::dom::element elementIn(const unsigned char (&bytes)[16]) {
    simdjson::dom::element element;
    std::memcpy(static_cast<void*>(&element), bytes, sizeof element);
    return element;
}

void keepElement(unsigned char (&bytes)[16], simdjson::dom::element element) {
    std::memcpy(bytes, static_cast<const void*>(&element), sizeof element);
}

}  // namespace

const std::optional<nlohmann::json>& LazyJson::built() const {
    if (parsed_) {
        value_ = build(elementIn(element_));
        parsed_.reset();
    }
    return value_;
}

LazyJson::Kind LazyJson::kind() const {
    if (!parsed_) return value_ ? kindOf(*value_) : Kind::None;
    switch (elementIn(element_).type()) {
        case element_type::ARRAY:
            return Kind::Array;
        case element_type::OBJECT:
            return Kind::Object;
        case element_type::STRING:
            return Kind::String;
        case element_type::BOOL:
            return Kind::Boolean;
        case element_type::NULL_VALUE:
            return Kind::Null;
        case element_type::INT64:
        case element_type::UINT64:
        case element_type::DOUBLE:
            break;
    }
    return Kind::Number;
}

std::size_t LazyJson::arraySize() const {
    if (!parsed_) return value_ && value_->is_array() ? value_->size() : 0;
    simdjson::dom::array array;
    if (elementIn(element_).get_array().get(array) != simdjson::SUCCESS) return 0;
    return array.size();
}

LazyJson LazyJson::arrayElement(std::size_t index) const {
    if (!parsed_) {
        if (!value_ || !value_->is_array() || index >= value_->size()) return {};
        return LazyJson((*value_)[index]);
    }
    simdjson::dom::element element;
    if (elementIn(element_).at(index).get(element) != simdjson::SUCCESS) return {};
    LazyJson out;
    out.parsed_ = parsed_;
    keepElement(out.element_, element);
    return out;
}

std::optional<std::string_view> LazyJson::stringView() const {
    if (!parsed_) {
        if (!value_ || !value_->is_string()) return std::nullopt;
        return std::string_view(value_->get_ref<const std::string&>());
    }
    std::string_view text;
    if (elementIn(element_).get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
    return text;
}

std::optional<LazyJson> parseJsonBoundedLazily(std::string_view text, std::string* error) {
    auto reject = [error](const char* reason) -> std::optional<LazyJson> {
        if (error != nullptr) *error = reason;
        return std::nullopt;
    };
    if (text.size() > kMaxFrameBytes) return reject("text larger than 1 MiB");

    // simdjson reads "-0" as the signed integer 0 where the reference reading keeps it apart
    // from the unsigned 0, so such texts take the reference path without a parse here first.
    if (text.find("-0") == std::string_view::npos) {
        auto parsedText = std::make_shared<detail::ParsedJson>();
        auto& document = parsedText->document;
        simdjson::dom::element root;
        simdjson::error_code parsed = simdjson::SUCCESS;
        if (text.size() <= kReusedParserBytes) {
            parsed =
                threadParser().parse_into_document(document, text.data(), text.size()).get(root);
        } else {
            auto parser = makeParser();
            parsed = parser.parse_into_document(document, text.data(), text.size()).get(root);
        }
        if (parsed == simdjson::SUCCESS) {
            LazyJson out;
            out.parsed_ = std::move(parsedText);
            keepElement(out.element_, root);
            return out;
        }
    }

    // Whatever simdjson refuses, the reference reading judges, with the checks it always had:
    // so a text is accepted, refused and read exactly as before (integers beyond 64 bits are
    // read as decimals there, for one).
    if (!isValidUtf8(text)) return reject("invalid UTF-8");
    if (jsonNestingDepth(text) > kMaxJsonDepth) return reject("JSON nested deeper than 64 levels");
    auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return reject("malformed JSON");
    return LazyJson(std::move(value));
}

}  // namespace wordsky::net
