/*
 * Holds four pictures as constant SVG text, each joined by the compiler from adjacent raw string
 * literals with nothing put between the pieces. A break inside path data therefore has to fall
 * where the next piece starts with a command letter, or two numbers would run together. The
 * header's extern declarations give these const pointers external linkage; without that include
 * they would be private to this source file.
 */
#include "EditorArtwork.h"

namespace EditorArtwork
{
// Letters 14 units wide (I 4), strokes 4 units thick, 4 units apart.
const char* const productLogoSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="208" height="24" viewBox="0 0 208 24">)"
    R"(<path fill="#d0d0d0" d=")"
    R"(M0 0h14v4h-14zM5 0h4v24h-4zM18 0h14v4h-14zM18 0h4v24h-4zM28 0h4v24h-4zM18 11h14v4h-14z)"
    R"(M36 0h4v24h-4zM36 20h14v4h-14zM54 0h4l3 17l3 -17h4l-5 24h-4zM72 0h14v4h-14z)"
    R"(M72 20h14v4h-14zM72 0h4v24h-4zM82 0h4v24h-4zM102 0h14v4h-14zM102 0h4v14h-4z)"
    R"(M102 10h14v4h-14zM112 10h4v14h-4zM102 20h14v4h-14zM120 0h4v24h-4zM120 0h14v4h-14z)"
    R"(M130 0h4v14h-4zM120 10h14v4h-14zM138 0h4v24h-4zM138 20h14v4h-14zM156 0h4v24h-4z)"
    R"(M164 0h14v4h-14zM169 0h4v24h-4zM194 0h14v4h-14zM204 0h4v14h-4zM194 10h14v4h-14z)"
    R"(M194 10h4v14h-4zM194 20h14v4h-14z)"
    R"("/>)"
    R"(</svg>)";

// The ring on the left, the word in the grey of the footer's text on the right.
const char* const makerLogoSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="210" height="64" viewBox="0 0 210 64">)"
    R"(<path fill="#ffa900" fill-rule="evenodd" d="M32 0A32 32 0 1 1 32 64A32 32 0 1 1 32 0ZM32 8A24 24 0 1 0 32 56A24 24 0 1 0 32 8Z"/>)"
    R"(<path fill="#ffa900" d="M28 16h8v32h-8z"/>)"
    R"(<path fill="#80878c" d=")"
    // t a v r i n, 16 units wide (i 6), strokes 6 thick, from x 76, between y 16 and 48
    R"(M81 16h6v32h-6zM76 24h16v6h-16z)"
    R"(M98 24h16v6h-16zM108 24h6v24h-6zM98 35h16v6h-16zM98 35h6v13h-6zM98 42h16v6h-16z)"
    R"(M120 24h6l5 16l5 -16h6l-8 24h-6z)"
    R"(M148 24h6v24h-6zM148 24h14v6h-14z)"
    R"(M168 24h6v24h-6zM168 16h6v5h-6z)"
    R"(M180 24h6v24h-6zM180 24h16v6h-16zM190 24h6v24h-6z"/>)"
    R"(</svg>)";

const char* const helpIconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="11" height="20" viewBox="0 0 11 20">)"
    R"(<path fill="#ffffff" d="M0 5.5A5.5 5.5 0 0 1 11 5.5C11 8.2 9.4 9.3 8 10.3C7 11 6.6 11.6 6.6 13H4.2C4.2 10.6 5 9.6 6.6 8.5C7.8 7.6 8.6 7 8.6 5.5A3.1 3.1 0 0 0 2.4 5.5Z)"
    R"(M5.4 16A2 2 0 1 1 5.4 20A2 2 0 1 1 5.4 16Z"/>)"
    R"(</svg>)";

// The outline runs clockwise from the top tooth, four points to a tooth. The last shape is a
// circle of radius 3.6 around the centre (11, 12), which the even-odd rule cuts out as a hole.
const char* const settingsIconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="22" height="24" viewBox="0 0 22 24">)"
    R"(<path fill="#ffffff" fill-rule="evenodd" d=")"
    R"(M9.21 4L9.57 1.09L12.43 1.09L12.79 4L15.39 5.08L17.7 3.28L19.72 5.3L17.92 7.61L19 10.21L21.91 10.57)"
    R"(L21.91 13.43L19 13.79L17.92 16.39L19.72 18.7L17.7 20.72L15.39 18.92L12.79 20L12.43 22.91L9.57 22.91)"
    R"(L9.21 20L6.61 18.92L4.3 20.72L2.28 18.7L4.08 16.39L3 13.79L0.09 13.43L0.09 10.57L3 10.21L4.08 7.61)"
    R"(L2.28 5.3L4.3 3.28L6.61 5.08Z)"
    R"(M14.6 12A3.6 3.6 0 1 0 7.4 12A3.6 3.6 0 1 0 14.6 12Z"/>)"
    R"(</svg>)";
} // namespace EditorArtwork
