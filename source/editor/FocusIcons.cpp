#include "FocusIcons.h"

namespace FocusIcons
{
// Brackets: 6-unit arms, 1.5 units thick, in each corner. Inner shapes centred on the icon's middle.
const char* const invertOffSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="21.34" height="21.34" viewBox="0 0 21.34 21.34">)"
    R"(<path fill="#cdf" fill-rule="evenodd" d=")"
    R"(M0 0H6V1.5H1.5V6H0Z )"
    R"(M21.34 0V6H19.84V1.5H15.34V0Z )"
    R"(M21.34 21.34H15.34V19.84H19.84V15.34H21.34Z )"
    R"(M0 21.34V15.34H1.5V19.84H6V21.34Z )"
    R"(M8.67 7.67H12.67A1 1 0 0 1 13.67 8.67V12.67A1 1 0 0 1 12.67 13.67H8.67A1 1 0 0 1 7.67 12.67V8.67A1 1 0 0 1 8.67 7.67Z"/>)"
    R"(</svg>)";

const char* const invertOnSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="21.25" height="21.25" viewBox="0 0 21.25 21.25">)"
    R"(<path fill="#cdf" fill-rule="evenodd" d=")"
    R"(M0 0H6V1.5H1.5V6H0Z )"
    R"(M21.25 0V6H19.75V1.5H15.25V0Z )"
    R"(M21.25 21.25H15.25V19.75H19.75V15.25H21.25Z )"
    R"(M0 21.25V15.25H1.5V19.75H6V21.25Z )"
    R"(M5.12 3.62H16.12A1.5 1.5 0 0 1 17.62 5.12V16.12A1.5 1.5 0 0 1 16.12 17.62H5.12A1.5 1.5 0 0 1 3.62 16.12V5.12A1.5 1.5 0 0 1 5.12 3.62Z )"
    R"(M8.12 8.12V13.12H13.12V8.12Z"/>)"
    R"(</svg>)";

// Two bars 2 units thick from corner to corner.
const char* const deleteSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="21.21" height="21.24" viewBox="0 0 21.21 21.24">)"
    R"(<path fill="#cdf" fill-rule="evenodd" d=")"
    R"(M1.41 0L10.6 9.21L19.8 0L21.21 1.41L12.02 10.62L21.21 19.83L19.8 21.24L10.6 12.03L1.41 21.24L0 19.83L9.19 10.62L0 1.41Z"/>)"
    R"(</svg>)";

tavrin::DrawableIcon makeIcon (const char* svg) { return tavrin::makeIconFromSvg (svg); }
} // namespace FocusIcons
