#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/json_limits.h"

namespace wordsky::net {

/// Thrown when a JSON text cannot be mapped into the requested records.
class JsonMappingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Maps arrays of plain records from and to JSON by field name.
///
/// A record declares its fields once, with the JSON key equal to the member name:
///
///     struct Achivements {
///         int id = 0;
///         std::string name;
///         bool completed = false;
///         NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Achivements, id, name, completed)
///     };
///
/// (or NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT after the struct). Reading matches fields
/// by name: keys that the record lacks are ignored, fields missing from the JSON keep the values
/// of a default-constructed record, nested records and vectors of records map the same way. A
/// field present with a value of the wrong JSON type is a mapping error, and so is any number
/// outside the 32-bit integer range: record numbers are 32-bit integers and small fractions, and
/// such a number would reach an integer field wrapped round (or, as a fraction, undefined).
class JsonHelper {
  public:
    /// Records of an array given as JSON text. Works as the text wrapped into
    /// {"array": <text>} read into a record with one vector field `array`.
    /// Throws JsonMappingError when the text is not a JSON array of records (malformed or too
    /// deep text included, see parseJsonBounded()).
    template <class T>
    static std::vector<T> getJsonArray(std::string_view jsonText) {
        std::string why;
        auto value = parseJsonBounded(jsonText, &why);
        if (!value) throw JsonMappingError("record array unreadable: " + why);
        return mapJsonArray<T>(*value);
    }

    /// Records of an already parsed JSON array (for example a field of an event's data).
    /// Throws JsonMappingError when `array` is not an array of records of type T.
    template <class T>
    static std::vector<T> mapJsonArray(const nlohmann::json& array) {
        if (!array.is_array())
            throw JsonMappingError("record array expected, got " + std::string(array.type_name()));
        checkRecordNumbers(array);
        try {
            return array.get<std::vector<T>>();
        } catch (const nlohmann::json::exception& e) {
            throw JsonMappingError(std::string("record array does not match the record: ") +
                                   e.what());
        }
    }

    /// The reverse of getJsonArray(): the text of an object with one field "array" holding the
    /// records, e.g. {"array":[{"id":1,"name":"x"}]}.
    template <class T>
    static std::string arrayToJson(const std::vector<T>& records) {
        return dumpLenient(nlohmann::json{{"array", records}});
    }

  private:
    /// Throws JsonMappingError for a number anywhere in `value` outside the 32-bit integer range.
    static void checkRecordNumbers(const nlohmann::json& value);
};

}  // namespace wordsky::net
