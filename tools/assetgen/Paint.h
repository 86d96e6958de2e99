// Paint: the small drawing kit every picture of the store is made with.
// Images are Cairo ARGB32 surfaces; colours, rounded shapes, stars, bevels and text in the game's font.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

namespace assetgen {

// ---------------------------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------------------------

// An owned ARGB32 picture. Move-only.
class Image {
public:
    Image() = default;
    Image(int width, int height);
    ~Image();
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int width() const;
    int height() const;
    cairo_surface_t* surface() const { return m_surface; }
    explicit operator bool() const { return m_surface != nullptr; }

private:
    cairo_surface_t* m_surface = nullptr;
};

// A drawing context on an image, destroyed with the object.
class Pen {
public:
    explicit Pen(Image& image);
    ~Pen();
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    operator cairo_t*() const { return m_cr; }

private:
    cairo_t* m_cr;
};

// ---------------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------------

struct Rgb {
    double r = 0, g = 0, b = 0, a = 1;
};

// Colour from 0xRRGGBB.
Rgb hex(uint32_t rgb, double alpha = 1.0);
Rgb mix(Rgb a, Rgb b, double t);
Rgb lighter(Rgb c, double t);
Rgb darker(Rgb c, double t);
Rgb withAlpha(Rgb c, double alpha);

void setColour(cairo_t* cr, Rgb c);
// Vertical linear gradient from y0 (colour top) to y1 (colour bottom) as the source.
void setVGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom);
// Horizontal linear gradient.
void setHGradient(cairo_t* cr, double x0, double x1, Rgb left, Rgb right);
// Radial gradient from the centre colour to the edge colour as the source.
void setRadial(cairo_t* cr, double cx, double cy, double radius, Rgb centre, Rgb edge);

// ---------------------------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------------------------

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points = 5);
// A soft halo around the current rounded rectangle, made of widening translucent strokes.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread, Rgb colour);

// A glossy pill or rounded panel: gradient body, darker rim, light top sheen.
void glossyPanel(cairo_t* cr, double x, double y, double w, double h, double r, Rgb base);
// A dark recessed panel with a bright rim: the card every HUD box is made of.
void hudCard(cairo_t* cr, double x, double y, double w, double h, double r);
// A bevelled cell block of side s at (x, y) in one of the seven block colours (0..6), with its mark.
void bevelBlock(cairo_t* cr, double x, double y, double s, int colourIndex);
// The base colour of block colour index 0..6.
Rgb blockColour(int colourIndex);
// A gold star with shine.
void goldStar(cairo_t* cr, double cx, double cy, double outer);

// ---------------------------------------------------------------------------------------------
// Text in the game's font
// ---------------------------------------------------------------------------------------------

enum class Face { Bold, Condensed, Regular };

struct TextStyle {
    Face face = Face::Bold;
    double size = 32;
    Rgb fill = {1, 1, 1, 1};
    Rgb fillBottom = {-1, 0, 0, 0};  // r < 0: plain fill, else a vertical gradient to this colour
    Rgb outline = {0, 0, 0, 0};      // a = 0: no outline
    double outlineWidth = 0;
    Rgb shadow = {0, 0, 0, 0};  // a = 0: no shadow
    double shadowDy = 0;
    double lineSpacing = 1.18;
};

// Draws text (lines split at '\n') with its visual centre line at cy; align 0 left of x, 0.5 centred, 1
// right of x.
void drawText(cairo_t* cr, const std::string& text, double x, double cy, const TextStyle& style,
              double align = 0.5);
// Width of the widest line.
double textWidth(cairo_t* cr, const std::string& text, const TextStyle& style);
// The style with its size reduced so the widest line fits maxWidth.
TextStyle fitted(cairo_t* cr, const std::string& text, TextStyle style, double maxWidth);

// Loads the font faces; call once before any text is drawn, release at exit.
bool loadFonts(const std::string& directory);
void releaseFonts();
// The file of the face that is the game's own font.
std::string gameFontFile(const std::string& directory);

}  // namespace assetgen
