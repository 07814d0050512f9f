#pragma once

#include <string>
#include <vector>

#include "content/localization_tables.h"
#include "engine/component.h"

namespace wordsky {

/// The interface text tables of the run, loaded from `languageFiles` when the service wakes.
/// It must wake before the hub `Languages`, whose language choice writes `currentLanguageID`.
class LocalizationManager : public Component {
  public:
    static constexpr const char* kServiceName = "LocalizationManager (the interface texts)";
    std::string typeName() const override { return "LocalizationManager"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void awake() override;
    void onDestroy() override;

    /// The text of `key` in the current interface language, "Undefined" when missing.
    std::string GetText(const std::string& key) const { return tables_.GetText(key); }
    int currentLanguageID() const { return tables_.currentLanguageID(); }
    LocalizationTables& tables() { return tables_; }
    const std::vector<std::string>& languageFiles() const { return languageFiles_; }

  private:
    std::vector<std::string> languageFiles_ = defaultLanguageFiles();
    LocalizationTables tables_;
};

}  // namespace wordsky
