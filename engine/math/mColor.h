#pragma once
// Colours: ColorF (four floats, nominally 0..1), ColorI (four bytes) and ColorHSV (hue,
// saturation and value in 0..1 plus an alpha that is stored unchanged and defaults to 255).
// Plain values: no heap, safe to copy between threads. Conversions never fail: values
// outside the nominal ranges are held to them where a byte is made (NaN counts as 0) and
// otherwise passed through.
//
// HSV colours: hue 0 red, 1/3 green, 2/3 blue; saturation 0 is grey. Alpha travels through
// the HSV conversions untouched, so an HSV alpha of 255 becomes an opaque byte alpha.

#include "math/mMathFn.h"

#include <cstdint>

class ColorI;

class ColorHSV {
public:
   float hue = 0.0f;
   float saturation = 0.0f;
   float value = 0.0f;
   float alpha = 255.0f;

   constexpr ColorHSV() = default;
   constexpr ColorHSV(float h, float s, float v, float a = 255.0f) : hue(h), saturation(s), value(v), alpha(a) {}
   constexpr void set(float h, float s, float v, float a = 255.0f)
   {
      hue = h;
      saturation = s;
      value = v;
      alpha = a;
   }
   constexpr bool operator==(const ColorHSV&) const = default;
};

class ColorF {
public:
   float red = 0.0f;
   float green = 0.0f;
   float blue = 0.0f;
   float alpha = 1.0f;

   constexpr ColorF() = default;
   constexpr ColorF(float r, float g, float b, float a = 1.0f) : red(r), green(g), blue(b), alpha(a) {}
   constexpr void set(float r, float g, float b, float a = 1.0f)
   {
      red = r;
      green = g;
      blue = b;
      alpha = a;
   }
   // True when every channel lies in 0..1.
   constexpr bool isValidColor() const
   {
      return red >= 0.0f && red <= 1.0f && green >= 0.0f && green <= 1.0f && blue >= 0.0f && blue <= 1.0f &&
             alpha >= 0.0f && alpha <= 1.0f;
   }
   // Holds every channel to 0..1 (NaN becomes 0).
   constexpr void clamp()
   {
      red = mClampF01(red);
      green = mClampF01(green);
      blue = mClampF01(blue);
      alpha = mClampF01(alpha);
   }
   // This colour becomes a at t = 0, b at t = 1, per channel; t is not clamped.
   constexpr void interpolate(const ColorF& a, const ColorF& b, float t)
   {
      red = a.red + (b.red - a.red) * t;
      green = a.green + (b.green - a.green) * t;
      blue = a.blue + (b.blue - a.blue) * t;
      alpha = a.alpha + (b.alpha - a.alpha) * t;
   }
   // Bytes: each channel times 255, cut toward zero, held to 0..255.
   ColorI toColorI() const;

   // Hue, saturation and value of red, green, blue; alpha copied.
   static ColorHSV rgbToHsv(const ColorF& rgb);
   // Red, green, blue of hue, saturation, value; alpha copied. Hue outside 0..1 falls into the last sector.
   static ColorF hsvToRgb(const ColorHSV& hsv);

   constexpr ColorF operator+(const ColorF& o) const
   {
      return {red + o.red, green + o.green, blue + o.blue, alpha + o.alpha};
   }
   constexpr ColorF operator-(const ColorF& o) const
   {
      return {red - o.red, green - o.green, blue - o.blue, alpha - o.alpha};
   }
   constexpr ColorF operator*(float s) const { return {red * s, green * s, blue * s, alpha * s}; }
   // Channel-wise product (tinting).
   constexpr ColorF operator*(const ColorF& o) const
   {
      return {red * o.red, green * o.green, blue * o.blue, alpha * o.alpha};
   }
   constexpr ColorF& operator+=(const ColorF& o) { return *this = *this + o; }
   constexpr ColorF& operator-=(const ColorF& o) { return *this = *this - o; }
   constexpr ColorF& operator*=(float s) { return *this = *this * s; }
   constexpr ColorF& operator*=(const ColorF& o) { return *this = *this * o; }
   constexpr bool operator==(const ColorF&) const = default;
};

class ColorI {
public:
   std::uint8_t red = 0;
   std::uint8_t green = 0;
   std::uint8_t blue = 0;
   std::uint8_t alpha = 255;

   constexpr ColorI() = default;
   constexpr ColorI(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
       : red(r), green(g), blue(b), alpha(a)
   {
   }
   constexpr void set(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
   {
      red = r;
      green = g;
      blue = b;
      alpha = a;
   }
   // Each channel times 1/255.
   constexpr ColorF toColorF() const
   {
      constexpr float k = 1.0f / 255.0f;
      return {red * k, green * k, blue * k, alpha * k};
   }
   // toColorF, then ColorF::rgbToHsv: all four values in 0..1.
   ColorHSV toHsv() const;
   // This colour becomes a at t = 0, b at t = 1, each channel rounded to the nearest byte
   // and held to 0..255.
   void interpolate(const ColorI& a, const ColorI& b, float t);
   // Every channel (alpha too) times the factor, rounded to the nearest byte and held to 0..255.
   void scale(float factor);

   // Packed 0xAARRGGBB and back.
   constexpr std::uint32_t getARGBPack() const
   {
      return std::uint32_t(alpha) << 24 | std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | blue;
   }
   static constexpr ColorI fromARGBPack(std::uint32_t argb)
   {
      return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), std::uint8_t(argb >> 24)};
   }
   constexpr bool operator==(const ColorI&) const = default;
};
