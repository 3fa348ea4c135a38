#pragma once

#include <QImage>
#include <QString>

namespace cardgen {

// Size of the background card: one pixel short of the window's client area
// in each direction, drawn at the client area's origin.
inline constexpr int kCardWidth = 573;
inline constexpr int kCardHeight = 439;

// Family used for every text on the card; Simplified Chinese glyph forms.
inline constexpr auto kCjkFamily = "Noto Sans CJK SC";

// Every character the card draws, so the caller can prove the font has them
// all before anything is written.
QString cardCharacters();

// Edge lengths of the program icon in the freedesktop hicolor theme.
inline constexpr int kThemeIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The background card, white ground, opaque RGB32.
QImage drawCard();

// The magnifying-glass icon at the given edge length, antialiased ARGB with
// soft edges (for the large freedesktop icon and as the source of the
// palette versions).
QImage drawIcon(int size);

// Reduces an icon to 256 palette entries with a hard transparency mask:
// index 0 is fully transparent black, every other entry opaque. This is the
// form a classic 8-bit icon with an AND mask can hold exactly.
QImage toPaletteWithMask(const QImage &argb);

} // namespace cardgen
