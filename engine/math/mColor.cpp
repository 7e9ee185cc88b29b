/*
 * Converts colours between float, byte and HSV forms, and blends or scales byte colours. Float
 * results become bytes through heldByte: toColorI calls it directly and cuts fractions off, while
 * interpolate and scale go through roundedByte. The HSV pair splits the hue circle into six
 * sectors.
 */
#include "math/mColor.h"

#include <cmath>

namespace {

// A float channel to a byte: NaN and negatives give 0, anything from 255 up gives 255.
std::uint8_t heldByte(float v)
{
   // Negated because comparisons with NaN are false: testing v <= 0 would let NaN reach the cast,
   // which is undefined for it.
   if (!(v > 0.0f))
      return 0;
   if (v >= 255.0f)
      return 255;
   return std::uint8_t(v);
}

std::uint8_t roundedByte(float v)
{
   return heldByte(std::floor(v + 0.5f));
}

} // namespace

ColorI ColorF::toColorI() const
{
   return {heldByte(red * 255.0f), heldByte(green * 255.0f), heldByte(blue * 255.0f), heldByte(alpha * 255.0f)};
}

ColorHSV ColorF::rgbToHsv(const ColorF& rgb)
{
   const float r = rgb.red, g = rgb.green, b = rgb.blue;
   const float mx = std::fmax(r, std::fmax(g, b));
   const float mn = std::fmin(r, std::fmin(g, b));
   const float delta = mx - mn;
   ColorHSV hsv(0.0f, 0.0f, mx, rgb.alpha);
   // Greys have no hue, and returning here keeps the divisions below from dividing by zero.
   if (delta == 0.0f)
      return hsv;

   hsv.saturation = delta / mx;
   // Orange (1, 0.5, 0) gives dG 0.583 and dB 0.667; red is largest, so the hue is their
   // difference, 0.083 or 1/12.
   const float dR = ((mx - r) / 6.0f + delta / 2.0f) / delta;
   const float dG = ((mx - g) / 6.0f + delta / 2.0f) / delta;
   const float dB = ((mx - b) / 6.0f + delta / 2.0f) / delta;
   float h;
   if (r == mx)
      h = dB - dG;
   else if (g == mx)
      h = 1.0f / 3.0f + dR - dB;
   else
      h = 2.0f / 3.0f + dG - dR;
   // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
   if (h < 0.0f)
      h += 1.0f;
   if (h > 1.0f)
      h -= 1.0f;
   hsv.hue = h;
   return hsv;
}

ColorF ColorF::hsvToRgb(const ColorHSV& hsv)
{
   const float v = hsv.value, s = hsv.saturation;
   if (s == 0.0f)
      return {v, v, v, hsv.alpha};

   float h6 = hsv.hue * 6.0f;
   // Hue 1 is the same red as hue 0; without this it would fall into the last sector and come out
   // magenta.
   if (h6 == 6.0f)
      h6 = 0.0f;
   const float fi = std::floor(h6);
   const float f = h6 - fi;
   const float p = v * (1.0f - s);
   const float q = v * (1.0f - f * s);
   const float t = v * (1.0f - (1.0f - f) * s);
   // Only sectors 0..4 are named; anything else (including NaN and out-of-range hues) is the last.
   const int i = (fi >= 0.0f && fi <= 4.0f) ? int(fi) : 5;
   switch (i) {
   case 0:
      return {v, t, p, hsv.alpha};
   case 1:
      return {q, v, p, hsv.alpha};
   case 2:
      return {p, v, t, hsv.alpha};
   case 3:
      return {p, q, v, hsv.alpha};
   case 4:
      return {t, p, v, hsv.alpha};
   default:
      return {v, p, q, hsv.alpha};
   }
}

ColorHSV ColorI::toHsv() const
{
   return ColorF::rgbToHsv(toColorF());
}

void ColorI::interpolate(const ColorI& a, const ColorI& b, float t)
{
   const auto mix = [t](std::uint8_t x, std::uint8_t y) { return roundedByte(float(x) + (float(y) - float(x)) * t); };
   red = mix(a.red, b.red);
   green = mix(a.green, b.green);
   blue = mix(a.blue, b.blue);
   alpha = mix(a.alpha, b.alpha);
}

void ColorI::scale(float factor)
{
   red = roundedByte(red * factor);
   green = roundedByte(green * factor);
   blue = roundedByte(blue * factor);
   alpha = roundedByte(alpha * factor);
}
