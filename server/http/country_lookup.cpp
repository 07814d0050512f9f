/*
 * Turns a JSON table of address prefixes into entries whose place fields are all filled at load
 * time, so that a lookup is a plain scan that copies fields without checking for gaps.
 */
#include "server/http/country_lookup.h"

#include <fstream>
#include <stdexcept>

namespace wordsky::server {

namespace {

const char* kFields[] = {"city", "state", "country", "country_code", "continent", "continent_code"};

}  // namespace

CountryLookup CountryLookup::fromFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("country table: cannot read " + file.string());
    // With exceptions off, a syntax error gives a discarded value, which the array check below
    // turns away too.
    nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
    if (!table.is_array()) throw std::runtime_error("country table: not a JSON array");
    CountryLookup lookup;
    for (const auto& row : table) {
        if (!row.is_object() || !row.contains("prefix") || !row["prefix"].is_string()) {
            throw std::runtime_error("country table: every entry needs a text \"prefix\"");
        }
        Entry entry{row["prefix"].get<std::string>(), nlohmann::json::object()};
        for (const char* field : kFields) {
            auto it = row.find(field);
            entry.place[field] =
                it != row.end() && it->is_string() ? it->get<std::string>() : "None";
        }
        lookup.entries_.push_back(std::move(entry));
    }
    return lookup;
}

nlohmann::json CountryLookup::locate(const std::string& address) const {
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
        if (address.rfind(e.prefix, 0) == 0 && (!best || e.prefix.size() > best->prefix.size()))
            best = &e;
    }
    nlohmann::json reply = {{"ip", best ? address : "None"}};
    for (const char* field : kFields)
        reply[field] = best ? best->place[field] : nlohmann::json("None");
    return reply;
}

}  // namespace wordsky::server
