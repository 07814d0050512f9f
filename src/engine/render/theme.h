#pragma once

#include "engine/math.h"

namespace wordsky::theme {

// The one look of the game. Sizes are in screen units (canvas reference pixels,
// 1080 x 1920); on the default 540 x 960 window one unit is half a pixel, so nothing a
// player must read is smaller than `kMinTextSize` units.

/// Builds a colour from 0xRRGGBB and an alpha in 0..1.
constexpr Color rgb(unsigned hex, float a = 1.0f) {
    return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f,
            static_cast<float>((hex >> 8) & 0xFF) / 255.0f, static_cast<float>(hex & 0xFF) / 255.0f,
            a};
}

// Palette: a sky blue game with warm accents for values and rewards.
inline constexpr Color kSky = rgb(0x5CB8ED);
inline constexpr Color kPrimary = rgb(0x2E86DE);
inline constexpr Color kAccent = rgb(0xFFCE00);
inline constexpr Color kSuccess = rgb(0x3CB371);
inline constexpr Color kDanger = rgb(0xE74C3C);
inline constexpr Color kSurface = rgb(0xFFFFFF);
inline constexpr Color kSurfaceSunken = rgb(0xE9EEF3);
inline constexpr Color kInk = rgb(0x22313F);
inline constexpr Color kInkMuted = rgb(0x8795A1);
inline constexpr Color kOutline = rgb(0xC5D0DA);
inline constexpr Color kShadow = rgb(0x0B1F33, 0.16f);
inline constexpr Color kScrim = rgb(0x000000, 0.45f);

/// Corner radius of panels, fields and the open dropdown list.
inline constexpr float kCornerRadius = 28.0f;
/// Soft drop shadow under rounded panels: offset downwards and blur reach.
inline constexpr float kShadowOffset = 8.0f;
inline constexpr float kShadowBlur = 12.0f;
/// Outline of fields and list boxes.
inline constexpr float kOutlineWidth = 3.0f;

/// Button states: a pressed button's graphic is multiplied by this, a non-interactable one
/// loses its colour and this much of its opacity.
inline constexpr float kPressedShade = 0.78f;
inline constexpr float kDisabledAlpha = 0.5f;

/// Text never shrinks below this (auto-sized labels included).
inline constexpr float kMinTextSize = 24.0f;
/// Text of fields and dropdowns as a share of the control's height.
inline constexpr float kControlTextShare = 0.45f;
/// The caret of an input field: width, and blink half-period in seconds of real time.
inline constexpr float kCaretWidth = 4.0f;
inline constexpr double kCaretBlinkSeconds = 0.5;

// Slider and toggle proportions, as shares of the control's height.
inline constexpr float kSliderTrackShare = 0.28f;
inline constexpr float kSliderKnobShare = 0.9f;
inline constexpr float kToggleKnobInset = 0.1f;

/// The default font resource of controls that draw their own text.
inline constexpr const char* kControlFont = "Fonts/Righteous";

}  // namespace wordsky::theme
