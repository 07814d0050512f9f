// Draws the egg store's pictures into the generated media: for each of the four egg kinds the
// opening frames "<folder>/Images/Store/<kind>/0.png" (whole) to "3.png" (open), and the shadow
// every egg stands on, "Images/Store/eggShadow.png". The eggs are vector drawings, so one recipe
// with four colourings makes all of them. (A .cc file, so that the menu library's *.cpp glob
// leaves this program out.)
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 440;

struct Rgb {
    double r, g, b;
};

constexpr Rgb hex(unsigned value) {
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

/// One egg kind: its folder and its colours (body, highlight, pattern, outline).
struct EggColours {
    const char* folder;
    Rgb body, light, pattern, outline;
};

constexpr EggColours kEggs[] = {
    {"bronzeEgg", hex(0xC98A4B), hex(0xF6D3A4), hex(0xE7B06F), hex(0x7A4A22)},
    {"silverEgg", hex(0x4FA3F5), hex(0xD2ECFF), hex(0x8CCBFF), hex(0x1F5FA8)},
    {"goldEgg", hex(0x4CC267), hex(0xD4F7DA), hex(0x8EE39F), hex(0x23803A)},
    {"sapphireEgg", hex(0x9C5BE3), hex(0xEBD9FF), hex(0xC79BFA), hex(0x5B2A99)},
};

void setRgb(cairo_t* cr, Rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

/// The outline of an egg standing in the box (x, y, w, h): narrow at the top, widest a little
/// below the middle.
void eggPath(cairo_t* cr, double x, double y, double w, double h) {
    const double cx = x + w / 2;
    const double bottom = y + h;
    cairo_new_path(cr);
    cairo_move_to(cr, cx, y);
    cairo_curve_to(cr, cx + 0.36 * w, y, cx + 0.5 * w, y + 0.40 * h, cx + 0.5 * w, y + 0.62 * h);
    cairo_curve_to(cr, cx + 0.5 * w, y + 0.86 * h, cx + 0.27 * w, bottom, cx, bottom);
    cairo_curve_to(cr, cx - 0.27 * w, bottom, cx - 0.5 * w, y + 0.86 * h, cx - 0.5 * w,
                   y + 0.62 * h);
    cairo_curve_to(cr, cx - 0.5 * w, y + 0.40 * h, cx - 0.36 * w, y, cx, y);
    cairo_close_path(cr);
}

// The egg's box inside the picture.
constexpr double kEggX = 40, kEggY = 30, kEggW = 280, kEggH = 380;

/// The whole egg: shaded body, a zigzag band and dots, a shine and its outline.
void drawEgg(cairo_t* cr, const EggColours& c) {
    eggPath(cr, kEggX, kEggY, kEggW, kEggH);
    cairo_pattern_t* shade =
        cairo_pattern_create_radial(kEggX + 0.36 * kEggW, kEggY + 0.3 * kEggH, 10,
                                    kEggX + 0.5 * kEggW, kEggY + 0.55 * kEggH, 0.62 * kEggH);
    cairo_pattern_add_color_stop_rgb(shade, 0.0, c.light.r, c.light.g, c.light.b);
    cairo_pattern_add_color_stop_rgb(shade, 0.45, c.body.r, c.body.g, c.body.b);
    cairo_pattern_add_color_stop_rgb(shade, 1.0, c.outline.r, c.outline.g, c.outline.b);
    cairo_set_source(cr, shade);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(shade);

    cairo_save(cr);
    cairo_clip(cr);
    // A zigzag band around the widest part.
    const double bandTop = kEggY + 0.52 * kEggH, bandHeight = 46;
    cairo_new_path(cr);
    cairo_move_to(cr, kEggX - 10, bandTop);
    for (int k = 0; k <= 12; ++k) {
        const double px = kEggX - 10 + k * (kEggW + 20) / 12.0;
        cairo_line_to(cr, px, bandTop + (k % 2 ? 18 : 0));
    }
    for (int k = 12; k >= 0; --k) {
        const double px = kEggX - 10 + k * (kEggW + 20) / 12.0;
        cairo_line_to(cr, px, bandTop + bandHeight + (k % 2 ? 18 : 0));
    }
    cairo_close_path(cr);
    setRgb(cr, c.pattern, 0.9);
    cairo_fill(cr);
    // Dots above and below the band.
    const double dots[][3] = {{0.30, 0.30, 16}, {0.62, 0.22, 12}, {0.70, 0.40, 18},
                              {0.22, 0.76, 14}, {0.52, 0.82, 18}, {0.78, 0.72, 12}};
    for (const auto& d : dots) {
        cairo_arc(cr, kEggX + d[0] * kEggW, kEggY + d[1] * kEggH, d[2], 0, 2 * M_PI);
        setRgb(cr, c.pattern, 0.85);
        cairo_fill(cr);
    }
    cairo_restore(cr);

    // The shine, upper left.
    cairo_save(cr);
    cairo_translate(cr, kEggX + 0.30 * kEggW, kEggY + 0.22 * kEggH);
    cairo_rotate(cr, -0.5);
    cairo_scale(cr, 1.0, 2.0);
    cairo_arc(cr, 0, 0, 22, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_fill(cr);

    eggPath(cr, kEggX, kEggY, kEggW, kEggH);
    setRgb(cr, c.outline);
    cairo_set_line_width(cr, 7);
    cairo_stroke(cr);
}

/// A crack of `count` points (x, y in egg units 0..1), drawn dark with a light edge.
void drawCrack(cairo_t* cr, const EggColours& c, const double (*points)[2], int count) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
        cairo_new_path(cr);
        for (int k = 0; k < count; ++k) {
            const double px = kEggX + points[k][0] * kEggW + (pass ? 3 : 0);
            const double py = kEggY + points[k][1] * kEggH + (pass ? 3 : 0);
            if (k == 0) {
                cairo_move_to(cr, px, py);
            } else {
                cairo_line_to(cr, px, py);
            }
        }
        if (pass == 0) {
            setRgb(cr, c.outline);
            cairo_set_line_width(cr, 8);
        } else {
            cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
            cairo_set_line_width(cr, 3);
        }
        cairo_stroke(cr);
    }
}

constexpr double kCrackOne[][2] = {
    {0.93, 0.33}, {0.86, 0.38}, {0.78, 0.31}, {0.66, 0.40}, {0.58, 0.35}};
constexpr double kCrackTwo[][2] = {{0.58, 0.35}, {0.47, 0.43}, {0.38, 0.36},
                                   {0.27, 0.45}, {0.16, 0.39}, {0.05, 0.44}};
constexpr double kCrackBranch[][2] = {{0.66, 0.40}, {0.69, 0.50}, {0.62, 0.57}};

/// The line along which the open egg broke (egg units), left to right.
constexpr double kBreakLine[][2] = {{0.00, 0.46}, {0.12, 0.40}, {0.24, 0.48},
                                    {0.36, 0.39}, {0.48, 0.47}, {0.60, 0.38},
                                    {0.72, 0.46}, {0.84, 0.39}, {1.00, 0.45}};

void breakLinePath(cairo_t* cr, bool below) {
    cairo_new_path(cr);
    cairo_move_to(cr, -20, below ? kHeight + 20 : -20);
    for (const auto& p : kBreakLine) cairo_line_to(cr, kEggX + p[0] * kEggW, kEggY + p[1] * kEggH);
    cairo_line_to(cr, kWidth + 20, below ? kHeight + 20 : -20);
    cairo_close_path(cr);
}

/// A shell fragment flying off: a small jagged piece of the egg's colours.
void drawFragment(cairo_t* cr, const EggColours& c, double x, double y, double angle, double size) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_new_path(cr);
    cairo_move_to(cr, -size, size * 0.4);
    cairo_curve_to(cr, -size * 0.6, -size * 0.8, size * 0.6, -size * 0.8, size, size * 0.4);
    cairo_line_to(cr, size * 0.5, 0.0);
    cairo_line_to(cr, 0.0, size * 0.5);
    cairo_line_to(cr, -size * 0.5, 0.0);
    cairo_close_path(cr);
    setRgb(cr, c.body);
    cairo_fill_preserve(cr);
    setRgb(cr, c.outline);
    cairo_set_line_width(cr, 5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);
}

/// The open egg: a glow where the top was, the bottom half where it stood with the inside of
/// its back wall, pieces of the top flying off and a few sparkles.
void drawOpenEgg(cairo_t* cr, const EggColours& c) {
    const double glowY = kEggY + 0.40 * kEggH;
    cairo_pattern_t* glow =
        cairo_pattern_create_radial(kWidth / 2.0, glowY, 0, kWidth / 2.0, glowY, 175);
    cairo_pattern_add_color_stop_rgba(glow, 0.0, 1.0, 0.96, 0.62, 1.0);
    cairo_pattern_add_color_stop_rgba(glow, 0.55, 1.0, 0.88, 0.35, 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 1.0, 1.0, 0.85, 0.3, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);

    // The bottom half, in place; its inside shows as a darker rim just below the break.
    cairo_save(cr);
    breakLinePath(cr, true);
    cairo_clip(cr);
    drawEgg(cr, c);
    eggPath(cr, kEggX + 16, kEggY + 16, kEggW - 32, kEggH - 32);
    cairo_clip(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, kEggY + 0.36 * kEggH, kWidth, 0.16 * kEggH);
    setRgb(cr, c.outline, 0.45);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_save(cr);
    breakLinePath(cr, true);
    cairo_clip(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, kEggX + kBreakLine[0][0] * kEggW, kEggY + kBreakLine[0][1] * kEggH);
    for (const auto& p : kBreakLine) cairo_line_to(cr, kEggX + p[0] * kEggW, kEggY + p[1] * kEggH);
    setRgb(cr, c.outline);
    cairo_set_line_width(cr, 9);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);

    drawFragment(cr, c, kEggX + 0.12 * kEggW, kEggY + 0.10 * kEggH, -0.6, 34);
    drawFragment(cr, c, kEggX + 0.86 * kEggW, kEggY + 0.06 * kEggH, 0.7, 28);
    drawFragment(cr, c, kEggX + 0.50 * kEggW, kEggY - 0.02 * kEggH, 0.15, 22);

    // Sparkles: four-pointed stars.
    const double stars[][3] = {{0.74, 0.24, 24}, {0.28, 0.28, 18}, {0.56, 0.14, 14}};
    for (const auto& s : stars) {
        const double sx = s[0] * kWidth, sy = s[1] * kHeight, r = s[2];
        cairo_new_path(cr);
        cairo_move_to(cr, sx, sy - r);
        cairo_curve_to(cr, sx, sy, sx, sy, sx + r, sy);
        cairo_curve_to(cr, sx, sy, sx, sy, sx, sy + r);
        cairo_curve_to(cr, sx, sy, sx, sy, sx - r, sy);
        cairo_curve_to(cr, sx, sy, sx, sy, sx, sy - r);
        cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.95);
        cairo_fill(cr);
    }
}

bool writeFrame(const EggColours& c, int frame, const std::filesystem::path& file) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    if (frame == 3) {
        drawOpenEgg(cr, c);
    } else {
        drawEgg(cr, c);
        if (frame >= 1) drawCrack(cr, c, kCrackOne, 5);
        if (frame >= 2) {
            drawCrack(cr, c, kCrackTwo, 6);
            drawCrack(cr, c, kCrackBranch, 3);
        }
    }
    cairo_surface_flush(surface);
    const bool ok = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

bool writeShadow(const std::filesystem::path& file) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 80);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 150, 40);
    cairo_scale(cr, 1.0, 0.26);
    cairo_pattern_t* shade = cairo_pattern_create_radial(0, 0, 0, 0, 0, 148);
    cairo_pattern_add_color_stop_rgba(shade, 0.0, 0, 0, 0, 0.42);
    cairo_pattern_add_color_stop_rgba(shade, 1.0, 0, 0, 0, 0.0);
    cairo_set_source(cr, shade);
    cairo_arc(cr, 0, 0, 148, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    cairo_surface_flush(surface);
    const bool ok = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wordsky-store-pictures <generated media folder>\n");
        return 2;
    }
    const std::filesystem::path store = std::filesystem::path(argv[1]) / "Images" / "Store";
    for (const EggColours& egg : kEggs) {
        std::filesystem::create_directories(store / egg.folder);
        for (int frame = 0; frame < 4; ++frame) {
            const auto file = store / egg.folder / (std::to_string(frame) + ".png");
            if (!writeFrame(egg, frame, file)) {
                std::fprintf(stderr, "wordsky-store-pictures: cannot write %s\n", file.c_str());
                return 1;
            }
        }
    }
    if (!writeShadow(store / "eggShadow.png")) {
        std::fprintf(stderr, "wordsky-store-pictures: cannot write the shadow\n");
        return 1;
    }
    return 0;
}
