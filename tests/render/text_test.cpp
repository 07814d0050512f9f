// Rich text markup, font mapping and text layout through Pango.

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <fstream>

#include "engine/render/font_resolver.h"
#include "engine/render/rich_text_markup.h"
#include "engine/render/text_layout.h"
#include "engine/resources.h"
#include "engine/ui/graphic.h"
#include "render/render_test_support.h"

namespace wordsky::testing {
namespace {

// Follows text on its way to the screen: tags become Pango markup, font resource names become
// installed families, and markup plus a style become a layout that can be measured. Translation is
// checked twice, against exact strings and by letting Pango parse the result. Layout has no exact
// expected numbers, since these depend on the fonts, so those tests compare caret positions,
// widths and line counts with each other or with a limit. The layout tests create a Pango context
// by hand and release it at the end, while LayoutPtr releases the layouts.
struct MarkupCase {
    std::string rich;
    std::string markup;
};

TEST(RichTextMarkup, TranslatesTheTagsIntoPangoMarkup) {
    // Sizes are scaled to pixels and then to Pango's 1024ths: 40 x 0.5 x 1024 = 20480. Short
    // colours double each digit, so #888 becomes #888888. An unknown colour still opens a bare
    // span, which gives its closing tag a partner. Tags that cross are untangled: closing b while
    // i is open closes i first and opens it again afterwards. Open tags are closed at the end and
    // stray closing tags dropped, because Pango rejects markup that is not well nested.
    const MarkupCase cases[] = {
        {"plain", "plain"},
        {"<color=#FFCE00>100</color> TP",
         "<span foreground=\"#FFCE00\" alpha=\"100%\">100</span> TP"},
        {"<color=#888>grey</color>", "<span foreground=\"#888888\" alpha=\"100%\">grey</span>"},
        {"<color=green>ok</color>", "<span foreground=\"#008000\" alpha=\"100%\">ok</span>"},
        {"<color=orange>!</color>", "<span foreground=\"#FFA500\" alpha=\"100%\">!</span>"},
        {"<b>bold</b> <i>it</i>", "<b>bold</b> <i>it</i>"},
        {"<size=40>big</size>",
         "<span size=\"20480\">big</span>"},  // 40 units at 0.5 px/unit = 20 px
        {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
        {"<u>not ours</u>", "&lt;u&gt;not ours&lt;/u&gt;"},
        {"<color=nonsense>x</color>", "<span>x</span>"},
        {"<b>open", "<b>open</b>"},
        {"stray</b>", "stray"},
        {"<b><i>x</b>y</i>", "<b><i>x</i></b><i>y</i>"},
        {"line\nbreak", "line\nbreak"},
    };
    for (const auto& c : cases) EXPECT_EQ(richTextMarkup(c.rich, 0.5f), c.markup) << c.rich;
}

// Whatever the input, Pango must accept the markup and show what a player reads.
TEST(RichTextMarkup, ShowsExactlyTheTextWithoutTags) {
    // Broken, crossed and misspelt tags, mixed scripts and characters that markup must escape. The
    // expected text comes from stripTags, so the translator and the stripper have to agree on what
    // counts as a tag.
    const std::string inputs[] = {
        "<color=#FFCE00>5</color> <color=#888>/ 10</color>",
        "<b><color=red>crossed</b> tags</color>",
        "</i>closing first<i>",
        "<size=abc>bad size</size> & <size=-3>negative</size>",
        "مرحبا <color=#FFCE00>التفاحة</color> 🍎",
        "<b=1>valued bold</b=1>",
        "< not a tag >, <colour=red>misspelt</colour>",
        "\"quotes\" and 'apostrophes'",
    };
    for (const auto& input : inputs) {
        const std::string markup = richTextMarkup(input, 1.0f);
        char* text = nullptr;
        GError* error = nullptr;
        // A failed assertion leaves the test here, so text is read only after a successful parse.
        // Pango allocates it and the caller frees it with g_free.
        ASSERT_TRUE(pango_parse_markup(markup.c_str(), -1, 0, nullptr, &text, nullptr, &error))
            << input << " -> " << markup << ": " << (error ? error->message : "");
        EXPECT_EQ(std::string(text), RichText::stripTags(input)) << input;
        g_free(text);
    }
}

TEST(PlainTextMarkup, ShowsTagsLiterally) {
    char* text = nullptr;
    const std::string input = "<color=red>x</color> & more";
    ASSERT_TRUE(pango_parse_markup(plainTextMarkup(input).c_str(), -1, 0, nullptr, &text, nullptr,
                                   nullptr));
    // Parsing has to undo the escaping exactly, which brings back the tags and the ampersand as
    // typed.
    EXPECT_EQ(std::string(text), input);
    g_free(text);
}

// The face fontconfig actually picks for a family list.
std::string resolvedFamily(const std::string& families) {
    // The default font map belongs to Pango, so unlike the context and the font it is not released
    // below.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* desc = pango_font_description_from_string(families.c_str());
    // Sets the whole list as the family again, because the string parser may take trailing words
    // of a name for a style or a size.
    pango_font_description_set_family(desc, families.c_str());
    pango_font_description_set_absolute_size(desc, 20 * PANGO_SCALE);
    PangoFont* font = pango_font_map_load_font(map, context, desc);
    PangoFontDescription* got = pango_font_describe(font);
    // Copied into a string first, since the name returned by Pango belongs to the description
    // freed on the next line.
    std::string family = pango_font_description_get_family(got);
    pango_font_description_free(got);
    g_object_unref(font);
    pango_font_description_free(desc);
    g_object_unref(context);
    return family;
}

TEST(FontResolver, MapsTheFontResourcesToInstalledFaces) {
    Resources resources({WORDSKY_RESOURCES_DIR});
    const FontResolver fonts(resources);
    // The last row shows that an unknown resource name still yields a usable face instead of an
    // empty family.
    const struct {
        const char* resource;
        const char* face;
    } cases[] = {{"Fonts/Righteous", "Comfortaa"},
                 {"Fonts/MarkaziText-Regular", "Noto Naskh Arabic"},
                 {"Fonts/Manuale-Regular", "Noto Serif"},
                 {"Fonts/NoSuchFont", "Comfortaa"}};
    // The first check covers the table and the second the machine: if a face is missing,
    // fontconfig quietly loads another, and only the second check notices.
    for (const auto& c : cases) {
        EXPECT_EQ(fonts.family(c.resource), c.face) << c.resource;
        EXPECT_EQ(resolvedFamily(fonts.family(c.resource)), c.face)
            << c.resource;  // installed, not substituted
    }
}

TEST(FontResolver, ReadsTheMappingFileAndKeepsBuiltInFacesItDoesNotName) {
    const auto root = freshTempDir("fonts");
    std::filesystem::create_directories(root / "Fonts");
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the resolver reads it.
        std::ofstream(root / "Fonts" / "fonts.xml")
            << "<Fonts><Font resource=\"Fonts/Righteous\" family=\"Noto Sans\" "
               "style=\"Regular\"/></Fonts>";
    }
    Resources resources({root});
    const FontResolver fonts(resources);
    EXPECT_EQ(fonts.family("Fonts/Righteous"), "Noto Sans");
    EXPECT_EQ(fonts.family("Fonts/MarkaziText-Regular"), "Noto Naskh Arabic");
    std::filesystem::remove_all(root);
}

TEST(FontResolver, KeepsTheBuiltInTableWhenTheFileIsBroken) {
    const auto root = freshTempDir("fonts");
    std::filesystem::create_directories(root / "Fonts");
    {
        // Well-formed XML whose entry lacks the resource attribute, so the fault is in the content
        // and not in the syntax.
        std::ofstream(root / "Fonts" / "fonts.xml")
            << "<Fonts><Font family=\"Noto Sans\"/></Fonts>";
    }
    Resources resources({root});
    const FontResolver fonts(resources);
    EXPECT_EQ(fonts.family("Fonts/Righteous"), "Comfortaa");
    std::filesystem::remove_all(root);
}

// x of the caret before byte `index` of a one-line layout.
int caretX(PangoLayout* layout, int index) {
    PangoRectangle pos;
    // The index counts UTF-8 bytes, not letters. Pango gives the leading edge of the character,
    // which is its right edge in right-to-left text, in units that the next line converts to
    // pixels.
    pango_layout_index_to_pos(layout, index, &pos);
    return PANGO_PIXELS(pos.x);
}

TEST(TextLayout, ArabicRunsRightToLeftAndLatinLeftToRight) {
    PangoContext* context = newTextContext();
    const TextStyle style{"Noto Naskh Arabic, Noto Sans", 40, false, Text::Align::Left, true};
    const std::string arabic = "التفاحة";
    LayoutPtr rtl = layoutMarkup(context, arabic, style, 600);
    // Each of the seven letters takes two bytes, so 14 - 2 = 12 is the first byte of the last one.
    // In right-to-left order the first letter lies further right.
    EXPECT_GT(caretX(rtl.get(), 0), caretX(rtl.get(), static_cast<int>(arabic.size()) - 2));
    // A right-to-left paragraph starts at the right even when aligned "left".
    EXPECT_GT(caretX(rtl.get(), 0), 400);
    LayoutPtr ltr = layoutMarkup(context, "apple", style, 600);
    EXPECT_LT(caretX(ltr.get(), 0), caretX(ltr.get(), 4));
    g_object_unref(context);
}

TEST(TextLayout, JoinsArabicLettersIntoTheirConnectedForms) {
    PangoContext* context = newTextContext();
    const TextStyle style{"Noto Naskh Arabic", 40, false, Text::Align::Left, false};
    // Joined letters take other glyphs than the same letters apart, so the widths differ.
    LayoutPtr joined = layoutMarkup(context, "سلام", style, 0);
    LayoutPtr apart = layoutMarkup(context, "س ل ا م", style, 0);
    // As many spaces as stand between the four separated letters. Taking their width away leaves
    // the width of the letters alone, so the gaps cannot cause the difference tested below.
    LayoutPtr space = layoutMarkup(context, "   ", style, 0);
    int jw = 0, jh = 0, aw = 0, ah = 0, sw = 0, sh = 0;
    layoutSize(joined.get(), jw, jh);
    layoutSize(apart.get(), aw, ah);
    layoutSize(space.get(), sw, sh);
    EXPECT_NE(jw, aw - sw);
    g_object_unref(context);
}

TEST(TextLayout, WrapsLongTextToTheWidth) {
    PangoContext* context = newTextContext();
    const TextStyle style{"Comfortaa", 30, false, Text::Align::Center, true};
    LayoutPtr layout = layoutMarkup(
        context, "a rather long sentence that cannot fit on one short line", style, 200);
    EXPECT_GT(pango_layout_get_line_count(layout.get()), 2);
    int w = 0, h = 0;
    layoutSize(layout.get(), w, h);
    // The line count alone would also pass if one line stuck out past the limit.
    EXPECT_LE(w, 200);
    g_object_unref(context);
}

TEST(TextLayout, ShowsMarkupPangoRejectsAsPlainText) {
    PangoContext* context = newTextContext();
    const TextStyle style{"Comfortaa", 30, false, Text::Align::Left, false};
    // Pango's parser refuses the unclosed tag; the layout must then hold the raw string, tag
    // included, so that the text does not vanish.
    LayoutPtr layout = layoutMarkup(context, "<b>unclosed", style, 0);
    EXPECT_STREQ(pango_layout_get_text(layout.get()), "<b>unclosed");
    g_object_unref(context);
}

}  // namespace
}  // namespace wordsky::testing

namespace wordsky::testing {
namespace {

// Balances, scores and nicknames are full of digits; they must come from the interface face,
// not from a fallback that holds digits for other reasons (the colour emoji font does).
TEST(TextLayout, DigitsAndSpacesUseTheInterfaceFace) {
    PangoContext* context = newTextContext();
    FontResolver fonts;
    const std::string text = "TP 1250 Player17323";
    // The same text is laid out with the full fallback list and with the interface face alone.
    const TextStyle mapped{fonts.families("Fonts/Righteous"), 40, false, Text::Align::Left, false};
    const TextStyle faceOnly{fonts.family("Fonts/Righteous"), 40, false, Text::Align::Left, false};
    LayoutPtr a = layoutMarkup(context, text, mapped, 0);
    LayoutPtr b = layoutMarkup(context, text, faceOnly, 0);
    int aw = 0, ah = 0, bw = 0, bh = 0;
    layoutSize(a.get(), aw, ah);
    layoutSize(b.get(), bw, bh);
    // Equal widths show that the fallbacks contributed nothing; a digit taken from another font
    // would normally bring its own advance and change the total.
    EXPECT_EQ(aw, bw);
    g_object_unref(context);
}

}  // namespace
}  // namespace wordsky::testing
