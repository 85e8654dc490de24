// Layout tables are kept in twips (1/1440 inch); Qt places widgets in
// device-independent pixels, 96 to the inch, so 15 twips make one pixel.
// Qt scales these pixels on high-DPI screens.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vantrel {

inline constexpr int kTwipsPerPixel = 15;

// Device-independent pixels for a length in twips.
constexpr int PixelsFromTwips(int twips) { return twips / kTwipsPerPixel; }

inline QPoint TwipsPoint(int left, int top) { return {PixelsFromTwips(left), PixelsFromTwips(top)}; }
inline QSize TwipsSize(int width, int height) { return {PixelsFromTwips(width), PixelsFromTwips(height)}; }
inline QRect TwipsRect(int left, int top, int width, int height) {
    return {TwipsPoint(left, top), TwipsSize(width, height)};
}

// A control's place and size in twips, as the layout tables hold them.
struct TwipsPlace {
    int left, top, width, height;
};

inline QRect TwipsRect(const TwipsPlace& place) { return TwipsRect(place.left, place.top, place.width, place.height); }

}  // namespace vantrel
