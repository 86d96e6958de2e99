// Paint: images, colours, shapes and text for the asset generator.
#include "Paint.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace assetgen {

// ---------------------------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------------------------

Image::Image(int width, int height)
    : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {}

// A default-constructed or moved-from image holds null, so the destructor must check before it
// hands the surface back to cairo.
Image::~Image() {
    if (m_surface) cairo_surface_destroy(m_surface);
}

// The source is set to null so that two images never own one surface; otherwise both destructors
// would release it.
Image::Image(Image&& other) noexcept : m_surface(other.m_surface) { other.m_surface = nullptr; }

Image& Image::operator=(Image&& other) noexcept {
    // Without this test a self-move would destroy the surface and then leave the image empty.
    if (this != &other) {
        if (m_surface) cairo_surface_destroy(m_surface);
        m_surface = other.m_surface;
        other.m_surface = nullptr;
    }
    return *this;
}

// An empty image reports 0 by 0 instead of passing null to cairo.
int Image::width() const { return m_surface ? cairo_image_surface_get_width(m_surface) : 0; }
int Image::height() const { return m_surface ? cairo_image_surface_get_height(m_surface) : 0; }

// cairo_create takes its own reference to the surface, so the pixels stay alive as long as the pen
// does.
Pen::Pen(Image& image) : m_cr(cairo_create(image.surface())) {
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_GOOD);
}

Pen::~Pen() { cairo_destroy(m_cr); }

// ---------------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------------

Rgb hex(uint32_t rgb, double alpha) {
    // Each byte is shifted down, masked and scaled to 0..1: 0xff8c1a gives r = 255/255 = 1, g =
    // 140/255 = 0.549, b = 26/255 = 0.102.
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

// Linear blend of the four channels, alpha included: t = 0 gives a, t = 1 gives b. t is not
// clamped, so values outside 0..1 run past the end colours.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// White is given the alpha of c, so the blend changes the colour and leaves the opacity alone;
// darker does the same with black.
Rgb lighter(Rgb c, double t) { return mix(c, {1, 1, 1, c.a}, t); }
Rgb darker(Rgb c, double t) { return mix(c, {0, 0, 0, c.a}, t); }
Rgb withAlpha(Rgb c, double alpha) { return {c.r, c.g, c.b, alpha}; }

void setColour(cairo_t* cr, Rgb c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Installs a pattern as the source and drops our reference to it.
static void usePattern(cairo_t* cr, cairo_pattern_t* p) {
    // cairo_set_source takes a reference of its own, so the pattern survives the destroy below and
    // is freed once the context lets go of it.
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void setVGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    // Both ends share x = 0, so the colour varies with y alone. Above y0 and below y1 cairo's
    // default padding continues the end colours.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    usePattern(cr, p);
}

void setHGradient(cairo_t* cr, double x0, double x1, Rgb left, Rgb right) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, left.r, left.g, left.b, left.a);
    cairo_pattern_add_color_stop_rgba(p, 1, right.r, right.g, right.b, right.a);
    usePattern(cr, p);
}

void setRadial(cairo_t* cr, double cx, double cy, double radius, Rgb centre, Rgb edge) {
    // The inner circle has radius 0, so the blend starts at the centre point itself; beyond the
    // radius the edge colour continues.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, centre.r, centre.g, centre.b, centre.a);
    cairo_pattern_add_color_stop_rgba(p, 1, edge.r, edge.g, edge.b, edge.a);
    usePattern(cr, p);
}

// ---------------------------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------------------------

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Limits the radius to half the shorter side so opposite corners cannot overlap: w = 100, h =
    // 40, r = 30 becomes r = 20, a pill shape.
    r = std::min({r, w / 2, h / 2});
    // Starts a separate outline, so the first arc is not joined by a line to an earlier current
    // point. The four arcs then run clockwise from the top right, and cairo_arc itself adds the
    // straight edges between them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Only builds the path; the caller fills or strokes it. A star of n points has 2n vertices that
// alternate between the two radii.
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // y grows downwards, so -pi/2 puts the first tip straight up. With 5 points each step is
        // 36 degrees, giving 10 vertices.
        double a = -M_PI / 2 + i * M_PI / points;
        double r = (i % 2 == 0) ? outer : inner;
        double px = cx + r * std::cos(a), py = cy + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
}

void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread, Rgb colour) {
    // One layer per whole unit of spread, the fraction being dropped; a spread below 1 still gets
    // one layer.
    int steps = std::max(1, (int)spread);
    // Layers go from widest to narrowest and are filled, not stroked, so they pile up towards the
    // rectangle and tint its inside as well. Draw the shadow before the panel that sits on it.
    for (int i = steps; i >= 1; --i) {
        double g = i;
        roundRect(cr, x - g, y - g, w + 2 * g, h + 2 * g, r + g);
        // t rises inwards: with spread 9 the outermost layer (i = 9) has t = 0.1 and the innermost
        // (i = 1) has t = 0.9. Squaring it keeps the outer edge faint, and dividing by steps keeps
        // the summed opacity similar for different spreads.
        double t = 1.0 - (double)i / (steps + 1);
        setColour(cr, withAlpha(colour, colour.a * t * t / steps * 2.2));
        cairo_fill(cr);
    }
}

void glossyPanel(cairo_t* cr, double x, double y, double w, double h, double r, Rgb base) {
    cairo_save(cr);
    roundRect(cr, x, y, w, h, r);
    setColour(cr, darker(base, 0.45));
    cairo_fill(cr);
    // Rim width is 5% of the shorter side but at least 2: a 200 by 60 panel gets 3, a 200 by 30
    // panel gets 2.
    double b = std::max(2.0, std::min(w, h) * 0.05);
    // The radius shrinks by the same b as the inset, so both corner arcs share a centre and the
    // rim stays equally wide around them.
    roundRect(cr, x + b, y + b, w - 2 * b, h - 2 * b, r - b);
    setVGradient(cr, y + b, y + h - b, lighter(base, 0.28), darker(base, 0.12));
    cairo_fill(cr);
    // sheen on the upper half
    roundRect(cr, x + b * 2, y + b * 1.6, w - 4 * b, (h - 2 * b) * 0.46, std::max(1.0, r - 2 * b));
    // The fade ends about where the sheen does: with h = 60 and b = 3 the sheen stops at y + 29.6
    // and the gradient at y + 30.
    setVGradient(cr, y + b, y + h * 0.5, {1, 1, 1, 0.55}, {1, 1, 1, 0.08});
    cairo_fill(cr);
    cairo_restore(cr);
}

void hudCard(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_save(cr);
    // Three nested fills, each covering the middle of the one before, leave two rings 3 units
    // wide. The radii drop by the same 3 to keep the corners concentric.
    roundRect(cr, x, y, w, h, r);
    setColour(cr, hex(0x9fe8ff));
    cairo_fill(cr);
    roundRect(cr, x + 3, y + 3, w - 6, h - 6, r - 3);
    setColour(cr, hex(0x2a4fa8));
    cairo_fill(cr);
    roundRect(cr, x + 6, y + 6, w - 12, h - 12, r - 6);
    // The radius follows the longer side so the blend spans the card: on a 100 by 100 card it is
    // 70, while the inner corners lie at most 62 from the centre.
    setRadial(cr, x + w / 2, y + h / 2, std::max(w, h) * 0.7, hex(0x27306e), hex(0x161b45));
    cairo_fill(cr);
    cairo_restore(cr);
}

// The seven block colours: cyan, orange, blue, purple, green, red, yellow.
static const uint32_t kBlockColours[7] = {0x22c7f2, 0xff8c1a, 0x3d63f2, 0xa84ff0, 0x3fcf4a, 0xf2384a, 0xffd21f};

// The remainder of a negative number is negative in C++, hence the second step: -1 gives -1, then
// 6, then 6 (yellow), and 7 wraps to 0 (cyan).
Rgb blockColour(int colourIndex) { return hex(kBlockColours[((colourIndex % 7) + 7) % 7]); }

// Each colour also carries its own inner mark so that blocks differ by more than hue.
static void blockMark(cairo_t* cr, double cx, double cy, double s, int index, Rgb base) {
    Rgb ink = darker(base, 0.42);
    Rgb glint = lighter(base, 0.55);
    double m = s * 0.17;  // mark half size
    cairo_save(cr);
    cairo_set_line_width(cr, s * 0.075);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // path is called twice because a fill or stroke consumes the current path, so each callback
    // must build its whole outline afresh. The ink goes on second and covers the glint except for
    // the shifted edge.
    auto inkAndGlint = [&](auto&& path, bool fill) {
        // the glint is the same mark, one pixel lower, so the mark reads as engraved
        cairo_save(cr);
        // The shift has to precede path(), since points are transformed when they are added. It
        // lies inside the inner save and restore so the ink is not moved.
        cairo_translate(cr, 0, s * 0.03);
        path();
        setColour(cr, withAlpha(glint, 0.7));
        fill ? cairo_fill(cr) : cairo_stroke(cr);
        cairo_restore(cr);
        path();
        setColour(cr, ink);
        fill ? cairo_fill(cr) : cairo_stroke(cr);
    };
    // Open marks are stroked (false), solid ones filled (true). Colours are already chosen by the
    // caller, so a new mark needs only a path and this flag.
    switch (index) {
        case 0:  // cyan: ring
            inkAndGlint([&] { cairo_new_sub_path(cr); cairo_arc(cr, cx, cy, m, 0, 2 * M_PI); }, false);
            break;
        case 1:  // orange: dot
            inkAndGlint([&] { cairo_new_sub_path(cr); cairo_arc(cr, cx, cy, m * 0.7, 0, 2 * M_PI); }, true);
            break;
        case 2:  // blue: diamond
            inkAndGlint(
                [&] {
                    cairo_move_to(cr, cx, cy - m * 1.15);
                    cairo_line_to(cr, cx + m * 1.15, cy);
                    cairo_line_to(cr, cx, cy + m * 1.15);
                    cairo_line_to(cr, cx - m * 1.15, cy);
                    cairo_close_path(cr);
                },
                false);
            break;
        case 3:  // purple: plus
            inkAndGlint(
                [&] {
                    cairo_move_to(cr, cx - m, cy);
                    cairo_line_to(cr, cx + m, cy);
                    // The second cairo_move_to starts a separate stroke, so the two bars cross
                    // without a connecting line.
                    cairo_move_to(cr, cx, cy - m);
                    cairo_line_to(cr, cx, cy + m);
                },
                false);
            break;
        case 4:  // green: square
            inkAndGlint([&] { cairo_rectangle(cr, cx - m * 0.85, cy - m * 0.85, m * 1.7, m * 1.7); }, false);
            break;
        case 5:  // red: cross
            inkAndGlint(
                [&] {
                    double d = m * 0.8;
                    cairo_move_to(cr, cx - d, cy - d);
                    cairo_line_to(cr, cx + d, cy + d);
                    cairo_move_to(cr, cx + d, cy - d);
                    cairo_line_to(cr, cx - d, cy + d);
                },
                false);
            break;
        default:  // yellow: triangle
            inkAndGlint(
                [&] {
                    cairo_move_to(cr, cx, cy - m * 1.05);
                    cairo_line_to(cr, cx + m * 1.1, cy + m * 0.85);
                    cairo_line_to(cr, cx - m * 1.1, cy + m * 0.85);
                    cairo_close_path(cr);
                },
                true);
            break;
    }
    cairo_restore(cr);
}

void bevelBlock(cairo_t* cr, double x, double y, double s, int colourIndex) {
    Rgb base = blockColour(colourIndex);
    double b = s * 0.13;
    cairo_save(cr);
    // body and outline
    cairo_rectangle(cr, x, y, s, s);
    // Fills the whole cell; the bevels and face cover all but a thin margin, which remains as the
    // outline.
    setColour(cr, darker(base, 0.5));
    cairo_fill(cr);
    // The outline is at least 1 unit wide. For s = 40, o = 1, the inner square is 38 and b = 5.2,
    // which leaves a face of 27.6.
    double o = std::max(1.0, s * 0.025);
    double ix = x + o, iy = y + o, is = s - 2 * o;
    auto quad = [&](double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3, Rgb c) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
        cairo_line_to(cr, x3, y3);
        cairo_close_path(cr);
        setColour(cr, c);
        cairo_fill(cr);
    };
    // Neighbouring quads share their slanted corner edges, which gives mitred corners. The tints
    // run from lightest on top to darkest at the bottom, as if lit from the upper left.
    quad(ix, iy, ix + is, iy, ix + is - b, iy + b, ix + b, iy + b, lighter(base, 0.55));                 // top
    quad(ix, iy, ix + b, iy + b, ix + b, iy + is - b, ix, iy + is, lighter(base, 0.28));                 // left
    quad(ix + is, iy, ix + is, iy + is, ix + is - b, iy + is - b, ix + is - b, iy + b, darker(base, 0.18));  // right
    quad(ix, iy + is, ix + b, iy + is - b, ix + is - b, iy + is - b, ix + is, iy + is, darker(base, 0.34));  // bottom
    // face
    cairo_rectangle(cr, ix + b, iy + b, is - 2 * b, is - 2 * b);
    setVGradient(cr, iy + b, iy + is - b, lighter(base, 0.16), darker(base, 0.06));
    cairo_fill(cr);
    // sheen in the upper left of the face
    cairo_move_to(cr, ix + b, iy + b);
    // The triangle's legs end at 0.62 of the inner square, still within the face: for s = 40 that
    // is 23.6, and the face ends at 32.8.
    cairo_line_to(cr, ix + is * 0.62, iy + b);
    cairo_line_to(cr, ix + b, iy + is * 0.62);
    cairo_close_path(cr);
    setColour(cr, {1, 1, 1, 0.16});
    cairo_fill(cr);
    // Drawn last so it lies over the sheen. The index goes on unwrapped, so it must be 0..6 for
    // mark and colour to belong together.
    blockMark(cr, x + s / 2, y + s / 2, s, colourIndex, base);
    cairo_restore(cr);
}

void goldStar(cairo_t* cr, double cx, double cy, double outer) {
    cairo_save(cr);
    // Round joins keep the outline from growing long spikes at the sharp tips.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    starPath(cr, cx, cy, outer, outer * 0.48);
    setColour(cr, hex(0xb5650a));
    cairo_set_line_width(cr, std::max(1.5, outer * 0.16));
    // Preserving the path lets the fill reuse it. The fill then hides the inner half of the
    // stroke, so outer = 50 gives a stroke of 8 and a visible rim of about 4.
    cairo_stroke_preserve(cr);
    setVGradient(cr, cy - outer, cy + outer, hex(0xfff3a0), hex(0xffb300));
    cairo_fill(cr);
    // The shine is a smaller star moved up by 8% of the radius, so it sits towards the lighter end
    // of the gradient.
    starPath(cr, cx, cy - outer * 0.08, outer * 0.55, outer * 0.26);
    setColour(cr, {1, 1, 1, 0.45});
    cairo_fill(cr);
    cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------

namespace {

// Font state shared by all text functions: filled by loadFonts, emptied by releaseFonts. Each
// non-null slot owns one cairo reference, and the library must outlive the FreeType faces made
// from it.
struct FontSet {
    FT_Library library = nullptr;
    cairo_font_face_t* faces[3] = {nullptr, nullptr, nullptr};
};

FontSet g_fonts;
// cairo identifies user data by the address of the key, so its contents play no part.
const cairo_user_data_key_t kFaceKey = {};

void doneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// The enum value is the array index, so the order of Face must match the file list in loadFonts.
cairo_font_face_t* faceFor(Face f) { return g_fonts.faces[(int)f]; }

// Changes the font state of the context, so callers wrap it in save and restore.
void applyFont(cairo_t* cr, const TextStyle& style) {
    cairo_set_font_face(cr, faceFor(style.face));
    cairo_set_font_size(cr, style.size);
    cairo_font_options_t* opt = cairo_font_options_create();
    // With hinting off, outlines and advances scale in proportion to the size, which fitted relies
    // on when it computes a new size from one measurement.
    cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, opt);
    cairo_font_options_destroy(opt);
}

// Keeps empty lines: "a\n\nb" gives "a", "" and "b", and a trailing newline adds an empty last
// line. Empty text gives one empty line, so the result has at least one entry and drawText can
// subtract 1 from its size.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace

std::string gameFontFile(const std::string& directory) { return directory + "/DejaVuSansCondensed-Bold.ttf"; }

bool loadFonts(const std::string& directory) {
    if (FT_Init_FreeType(&g_fonts.library) != 0) return false;
    // Order is that of Face: Bold, Condensed, Regular. The middle one is also the file
    // gameFontFile names.
    const char* files[3] = {"DejaVuSans-Bold.ttf", "DejaVuSansCondensed-Bold.ttf", "DejaVuSansCondensed.ttf"};
    for (int i = 0; i < 3; ++i) {
        std::string path = directory + "/" + files[i];
        FT_Face face = nullptr;
        if (FT_New_Face(g_fonts.library, path.c_str(), 0, &face) != 0) {
            std::fprintf(stderr, "assetgen: cannot load font %s\n", path.c_str());
            // Faces loaded before the failure stay in g_fonts, where releaseFonts can still free
            // them along with the library.
            return false;
        }
        cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
        // cairo may keep the face in its caches; the FreeType face goes when cairo lets go of it
        cairo_font_face_set_user_data(cf, &kFaceKey, face, doneFace);
        g_fonts.faces[i] = cf;
    }
    return true;
}

// The order matters: drop our references, make cairo empty its caches so doneFace runs for the
// remaining faces, then close FreeType. Closing the library first would free the faces and leave
// doneFace with dangling pointers.
void releaseFonts() {
    for (auto& f : g_fonts.faces) {
        if (f) cairo_font_face_destroy(f);
        f = nullptr;
    }
    // cairo requires that none of its objects are still in use here, so pens and images must be
    // gone first.
    cairo_debug_reset_static_data();
    if (g_fonts.library) FT_Done_FreeType(g_fonts.library);
    g_fonts.library = nullptr;
}

double textWidth(cairo_t* cr, const std::string& text, const TextStyle& style) {
    cairo_save(cr);
    applyFont(cr, style);
    double w = 0;
    for (const auto& line : splitLines(text)) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, line.c_str(), &e);
        // Uses the advance, the distance the pen moves, so leading and trailing spaces count;
        // drawText aligns by the same measure.
        w = std::max(w, e.x_advance);
    }
    cairo_restore(cr);
    return w + style.outlineWidth;
}

TextStyle fitted(cairo_t* cr, const std::string& text, TextStyle style, double maxWidth) {
    double w = textWidth(cr, text, style);
    // Shrinks but never enlarges. Without an outline, a width of 200 against maxWidth 150 turns
    // size 32 into 24. The w > 0 test avoids a division by zero for empty text.
    if (w > maxWidth && w > 0) style.size *= maxWidth / w;
    return style;
}

void drawText(cairo_t* cr, const std::string& text, double x, double cy, const TextStyle& style, double align) {
    cairo_save(cr);
    applyFont(cr, style);
    cairo_text_extents_t cap;
    // The height of a capital H stands for every line, so descenders or accents do not shift the
    // text vertically. y_bearing is negative above the baseline, hence the sign change.
    cairo_text_extents(cr, "H", &cap);
    double capHeight = -cap.y_bearing;
    auto lines = splitLines(text);
    double step = style.size * style.lineSpacing;
    // Centres the block of lines on cy: size 50 with spacing 1.18 gives step 59, so three lines
    // around cy = 100 have centres at 41, 100 and 159.
    double firstCentre = cy - step * (lines.size() - 1) / 2.0;
    // cairo_save does not cover the path, so a path left by the caller would otherwise be painted
    // with the text.
    cairo_new_path(cr);
    for (size_t i = 0; i < lines.size(); ++i) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, lines[i].c_str(), &e);
        // With an advance of 80 and x = 100, align 0 starts the line at 100, 0.5 at 60 and 1 at
        // 20.
        double lx = x - e.x_advance * align;
        double baseline = firstCentre + i * step + capHeight / 2;
        cairo_move_to(cr, lx, baseline);
        cairo_text_path(cr, lines[i].c_str());
    }
    // Shadow, outline and fill each consume the current path, so the glyph outlines are copied
    // once and appended again for each pass. The copy is ours to destroy at the end.
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (style.shadow.a > 0) {
        cairo_save(cr);
        // The copy holds user-space points, so translating before appending moves the shadow
        // alone.
        cairo_translate(cr, 0, style.shadowDy);
        cairo_append_path(cr, path);
        setColour(cr, style.shadow);
        // The shadow is widened like the outline so that it follows the silhouette of the outlined
        // text.
        if (style.outlineWidth > 0) {
            cairo_set_line_width(cr, style.outlineWidth * 2);
            cairo_stroke_preserve(cr);
        }
        cairo_fill(cr);
        cairo_restore(cr);
    }
    if (style.outline.a > 0 && style.outlineWidth > 0) {
        cairo_append_path(cr, path);
        setColour(cr, style.outline);
        // A stroke is centred on the glyph edge, so double width leaves outlineWidth outside. The
        // fill comes afterwards and covers the inner half.
        cairo_set_line_width(cr, style.outlineWidth * 2);
        cairo_stroke(cr);
    }
    cairo_append_path(cr, path);
    if (style.fillBottom.r >= 0) {
        // One gradient spans the whole block, from the cap top of the first line to the baseline
        // of the last. With the three lines above and a cap height of 36 it runs from 23 to 177.
        double top = firstCentre - capHeight / 2;
        double bottom = firstCentre + step * (lines.size() - 1) + capHeight / 2;
        setVGradient(cr, top, bottom, style.fill, style.fillBottom);
    } else {
        setColour(cr, style.fill);
    }
    cairo_fill(cr);
    cairo_path_destroy(path);
    cairo_restore(cr);
}

}  // namespace assetgen
