// The scene and prefab template loader: XML text to nodes with their engine components, with
// instances of the committed prefabs and their overrides.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/component_registry.h"
#include "engine/operations.h"
#include "engine/properties.h"
#include "engine/resources.h"
#include "engine/template_loader.h"

using namespace wordsky;

namespace {

struct Fixture {
    Resources resources{Resources::defaultRoots()};
    ComponentRegistry components;
    OperationTable operations;

    Fixture() {
        registerEngineComponents(components);
        operations.add("tap", [] {});
        operations.add("pick", [](int) {});
        operations.add("say", [](const std::string&) {});
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static Fixture fixture;
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    TemplateLoader loader(fixture.resources, fixture.components);
    try {
        (void)loader.buildFromText("Scenes/Fuzz.xml", text, &fixture.operations);
    } catch (const TemplateError&) {
    }
    return 0;
}
