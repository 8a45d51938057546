// Where the decoration view shows its ten nails (0-4 on the left hand, 5-9 on the right, each
// from the little finger): the point each nail's design sprites stand at, their scale and their
// turn. Plain data: the asset generator draws the nail pictures from this table too.
#pragma once

#include <array>

namespace decoration {

struct NailPlace {
    float x; // from the left edge, or from the right edge for the right hand
    float y;
    float scale;
    float rotation; // degrees, clockwise
    bool fromRight;
};

constexpr std::array<NailPlace, 10> kNailPlaces{{
    {40, 706, 0.11f, -14, false},
    {142, 781, 0.125f, 3, false},
    {203, 807, 0.13f, 5, false},
    {267, 765, 0.13f, 11, false},
    {352, 552, 0.12f, 40, false},
    {40, 706, 0.11f, 14, true},
    {141, 781, 0.125f, -3, true},
    {202, 807, 0.13f, -5, true},
    {266, 765, 0.13f, -11, true},
    {351, 553, 0.12f, -40, true},
}};

} // namespace decoration
