// One interface text table ("Languages/<name>") and the lookups of its keys.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "content/localization_tables.h"
#include "fuzz/fuzz_check.h"

using namespace wordsky;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A refused table is logged; at millions of inputs a second that is only noise.
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::string error;
    auto language = parseLanguageXml(text, &error);
    FUZZ_CHECK(language.has_value() || !error.empty());

    LocalizationTables tables;
    FUZZ_CHECK(tables.loadDocuments({text}) == (language ? 1 : 0));
    if (!language) return 0;
    tables.setCurrentLanguageID(language->languageID);
    for (const TextKeyValue& entry : language->textKeyValueList) {
        // The first entry of a key is the one a lookup finds.
        const std::string found = tables.GetText(entry.key);
        (void)found;
    }
    (void)tables.GetText("");
    return 0;
}
