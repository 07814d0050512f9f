// Renders the flag pictures of the login's target-language step from the colour emoji font:
// one PNG per language, "<folder>/<English name of the language>.png". Flags are pairs of
// regional-indicator letters that only a shaping text engine joins, which is why Pango draws
// them rather than a glyph lookup. (A .cc file, so that the account library's *.cpp glob
// leaves this program out.)
#include <pango/pangocairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Flag {
    const char* language;
    const char* region;  // ISO 3166 code of the country the flag stands for
};

// In language-index order; Arabic is shown with the flag of Saudi Arabia.
constexpr Flag kFlags[] = {{"English", "GB"},     {"Turkish", "TR"},  {"German", "DE"},
                           {"Russian", "RU"},     {"Spanish", "ES"},  {"Italian", "IT"},
                           {"Azerbaijani", "AZ"}, {"French", "FR"},   {"Dutch", "NL"},
                           {"Arabic", "SA"},      {"Ukrainian", "UA"}};

std::string regionalIndicator(char letter) {
    const char32_t cp = 0x1F1E6 + static_cast<char32_t>(letter - 'A');
    std::string out;
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
    return out;
}

bool render(const Flag& flag, const std::filesystem::path& file) {
    const std::string text = regionalIndicator(flag.region[0]) + regionalIndicator(flag.region[1]);
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* probeCr = cairo_create(probe);
    PangoLayout* layout = pango_cairo_create_layout(probeCr);
    PangoFontDescription* font = pango_font_description_from_string("Noto Color Emoji 96px");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    PangoRectangle ink{}, logical{};
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    bool ok = ink.width > 0 && ink.height > 0 && pango_layout_get_unknown_glyphs_count(layout) == 0;
    if (ok) {
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ink.width, ink.height);
        cairo_t* cr = cairo_create(surface);
        cairo_move_to(cr, -ink.x, -ink.y);
        pango_cairo_update_layout(cr, layout);
        pango_cairo_show_layout(cr, layout);
        cairo_surface_flush(surface);
        ok = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(probeCr);
    cairo_surface_destroy(probe);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wordsky-flags OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    int failed = 0;
    for (const Flag& flag : kFlags) {
        const auto file = folder / (std::string(flag.language) + ".png");
        if (!render(flag, file)) {
            std::fprintf(
                stderr,
                "wordsky-flags: cannot render the flag %s (is fonts-noto-color-emoji installed?)\n",
                flag.region);
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
