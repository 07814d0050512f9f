#pragma once

#include <string>

#include "engine/component.h"

namespace wordsky {

class Prefs;
class Text;

/// A fixed label: when it starts it shows the hub's text of `textName` (upper or lower case
/// on request) and, on a plain text, the font of the player's native language.
class GetLanguageText : public Component {
  public:
    std::string typeName() const override { return "GetLanguageText"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void start() override;

    const std::string& textName() const { return textName_; }
    /// Sets the key; it takes effect when the widget starts (set it in the creating frame).
    void setTextName(std::string key) { textName_ = std::move(key); }
    bool convertUpperWord = false;
    bool convertLowerWord = false;

  private:
    std::string textName_;
};

/// Gives a plain text the font of the player's native language ("nativeLanguage"), as every
/// fixed label gets it; a rich text keeps its own. For texts that code writes in the native
/// language.
void useNativeLanguageFont(Text& label, const Prefs& prefs);

}  // namespace wordsky
