#pragma once

// The editor's own artwork, as SVG documents.
namespace EditorArtwork
{
// "TALVO SPLIT 2" in block letters, light grey (#d0d0d0) filled paths, 208 x 24.
extern const char* const productLogoSvg;

// The maker's mark: a ring with a bar and the word "tavrin" in block letters, 210 x 64.
extern const char* const makerLogoSvg;

// A question mark, filled white, 11 x 20.
extern const char* const helpIconSvg;

// A gear with eight teeth and a round hole, filled white, 22 x 24.
extern const char* const settingsIconSvg;
} // namespace EditorArtwork
