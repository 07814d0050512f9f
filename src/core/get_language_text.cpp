/*
 * Writes a looked-up text and a language-dependent font into the Text component on the same node,
 * once, when the widget starts. The font step is a free function, so code that writes its own
 * texts can share it.
 */
#include "core/get_language_text.h"

#include "content/localization_fonts.h"
#include "content/localization_label.h"
#include "core/languages.h"
#include "core/pref_keys.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace wordsky {

void GetLanguageText::configure(Properties& p, const std::vector<TemplateElement>&) {
    textName_ = p.string("textName", textName_);
    convertUpperWord = p.boolean("convertUpperWord", convertUpperWord);
    convertLowerWord = p.boolean("convertLowerWord", convertLowerWord);
}

void GetLanguageText::start() {
    // The key is read only here, so a language change after the start leaves this label as it is.
    const std::string text =
        labelText(service<Languages>().choice(), textName_, convertUpperWord, convertLowerWord);
    auto* label = node().getComponent<Text>();
    if (!label) return;
    // The font follows the stored native language, whereas the text came from the hub's language
    // choice.
    useNativeLanguageFont(*label, world().prefs());
    label->setText(text);
}

void useNativeLanguageFont(Text& label, const Prefs& prefs) {
    if (label.rich()) return;
    label.setFont(std::string(labelFontResource(prefGet(prefs, pref::nativeLanguage))));
}

}  // namespace wordsky
