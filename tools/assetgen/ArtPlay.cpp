// ArtPlay: the pictures of the play screen: blocks, previews, the well's frame, the HUD cards and
// bars, the control buttons, the pop-up numbers and the countdown.
//
// Positions in comments are the design canvas (720 x 1280, y up); drawing coordinates are the
// picture's own, y down.
#include <algorithm>
#include <cmath>
#include <string>

#include "Art.h"

namespace assetgen {

// ---------------------------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------------------------

TextStyle captionStyle(double size, Face face) {
    TextStyle s;
    s.face = face;
    s.size = size;
    s.fill = hex(0xffffff);
    s.fillBottom = hex(0xd8ecff);
    s.outline = kInk();
    s.outlineWidth = std::max(1.5, size * 0.09);
    s.shadow = {0, 0, 0, 0.35};
    s.shadowDy = std::max(1.0, size * 0.07);
    return s;
}

void pillButton(cairo_t* cr, double x, double y, double w, double h, Rgb colour, const std::string& text,
                double textSize) {
    cairo_save(cr);
    roundRect(cr, x, y + 3, w, h - 3, (h - 3) / 2);
    setColour(cr, {0, 0, 0, 0.25});
    cairo_fill(cr);
    glossyPanel(cr, x, y, w, h - 4, (h - 4) / 2, colour);
    TextStyle s = captionStyle(textSize);
    s.outline = darker(colour, 0.6);
    s = fitted(cr, text, s, w - h * 0.6);
    drawText(cr, text, x + w / 2, y + (h - 4) / 2, s);
    cairo_restore(cr);
}

void drawGlyph(cairo_t* cr, Glyph glyph, double cx, double cy, double size, Rgb colour) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, size / 100.0, size / 100.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    auto arrowDown = [&](double top, double tip) {
        // shaft and head of an arrow pointing down, tip at y = tip
        cairo_move_to(cr, -11, top);
        cairo_line_to(cr, 11, top);
        cairo_line_to(cr, 11, tip - 30);
        cairo_line_to(cr, 28, tip - 30);
        cairo_line_to(cr, 0, tip);
        cairo_line_to(cr, -28, tip - 30);
        cairo_line_to(cr, -11, tip - 30);
        cairo_close_path(cr);
    };
    switch (glyph) {
        case Glyph::Left:
        case Glyph::Right:
            if (glyph == Glyph::Right) cairo_scale(cr, -1, 1);
            cairo_move_to(cr, -36, 0);
            cairo_line_to(cr, -4, -32);
            cairo_line_to(cr, -4, -13);
            cairo_line_to(cr, 34, -13);
            cairo_line_to(cr, 34, 13);
            cairo_line_to(cr, -4, 13);
            cairo_line_to(cr, -4, 32);
            cairo_close_path(cr);
            break;
        case Glyph::Rotate: {
            // a clockwise ring arrow with its head at the top; mirrored it turns the other way and
            // reads as "back"
            double r0 = 21, r1 = 36, mid = (r0 + r1) / 2;
            double a0 = -M_PI / 2 + 0.55, a1 = -M_PI / 2 - 0.2 + 2 * M_PI;
            cairo_arc(cr, 0, 0, r1, a0, a1);
            cairo_arc_negative(cr, 0, 0, r0, a1, a0);
            cairo_close_path(cr);
            double cx1 = std::cos(a1), cy1 = std::sin(a1);
            double tx = -cy1, ty = cx1;  // clockwise tangent on screen (y down)
            cairo_move_to(cr, cx1 * (r0 - 12), cy1 * (r0 - 12));
            cairo_line_to(cr, cx1 * (r1 + 12), cy1 * (r1 + 12));
            cairo_line_to(cr, cx1 * mid + tx * 27, cy1 * mid + ty * 27);
            cairo_close_path(cr);
            break;
        }
        case Glyph::Down:
            arrowDown(-34, 34);
            break;
        case Glyph::Drop:
            arrowDown(-38, 18);
            cairo_rectangle(cr, -30, 26, 60, 11);
            break;
    }
    setColour(cr, colour);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    setColour(cr, darker(colour, 0.35));
    cairo_stroke(cr);
    cairo_restore(cr);
}

void roundButton(cairo_t* cr, double cx, double cy, double radius, Glyph glyph) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy + radius * 0.05, radius, 0, 2 * M_PI);
    setColour(cr, {0, 0, 0, 0.3});
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    setColour(cr, hex(0x2a4fa8));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, radius * 0.92, 0, 2 * M_PI);
    setVGradient(cr, cy - radius, cy + radius, hex(0xffffff), hex(0xbcd4ff));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy - radius * 0.28, radius * 0.68, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    setColour(cr, {1, 1, 1, 0.5});
    cairo_fill(cr);
    cairo_restore(cr);
    drawGlyph(cr, glyph, cx, cy, radius * 1.25, hex(0x2350b8));
}

// ---------------------------------------------------------------------------------------------
// Blocks and previews
// ---------------------------------------------------------------------------------------------

Image artBrick(int colourIndex) {
    Image img(44, 44);
    Pen cr(img);
    bevelBlock(cr, 0, 0, 44, colourIndex);
    return img;
}

namespace {

struct PieceLook {
    int colour;  // block colour index 0..6
    int count;
    int cells[5][2];
};

// Spawn cells (column, row up) of the twenty piece types and the block picture each one shows.
const PieceLook kPieces[20] = {
    {0, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
    {1, 4, {{0, 0}, {0, 1}, {0, 2}, {-1, 2}}},
    {2, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 2}}},
    {3, 4, {{0, -1}, {-1, 0}, {0, 0}, {1, 0}}},
    {4, 4, {{0, 0}, {0, 1}, {-1, 1}, {-1, 2}}},
    {5, 4, {{0, 0}, {0, 1}, {1, 1}, {1, 2}}},
    {6, 4, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
    {0, 1, {{0, 1}}},
    {1, 2, {{0, 0}, {0, 1}}},
    {2, 2, {{0, 0}, {1, 1}}},
    {3, 3, {{0, 0}, {0, 1}, {0, 2}}},
    {4, 3, {{0, 0}, {0, 1}, {-1, 1}}},
    {0, 5, {{-1, 0}, {0, 0}, {0, 1}, {0, 2}, {-1, 2}}},
    {6, 5, {{0, 0}, {0, 1}, {0, 2}, {-1, 2}, {-2, 2}}},
    {1, 5, {{0, 0}, {0, 1}, {0, 2}, {-1, 2}, {-1, 1}}},
    {2, 5, {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}}},
    {5, 5, {{0, 0}, {0, 1}, {-1, 2}, {0, 2}, {1, 2}}},
    {3, 5, {{0, 0}, {-1, 1}, {0, 1}, {1, 1}, {0, 2}}},
    {1, 5, {{1, 0}, {0, 0}, {0, 1}, {0, 2}, {-1, 2}}},
    {2, 5, {{-1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}}},
};

}  // namespace

Image artPreview(int pieceType) {
    // every preview has the same size, so swapping the texture never crops it
    Image img(180, 180);
    Pen cr(img);
    const PieceLook& p = kPieces[std::clamp(pieceType, 0, 19)];
    int minC = 9, maxC = -9, minR = 9, maxR = -9;
    for (int i = 0; i < p.count; ++i) {
        minC = std::min(minC, p.cells[i][0]);
        maxC = std::max(maxC, p.cells[i][0]);
        minR = std::min(minR, p.cells[i][1]);
        maxR = std::max(maxR, p.cells[i][1]);
    }
    const double s = 42;
    double w = (maxC - minC + 1) * s, h = (maxR - minR + 1) * s;
    double ox = (180 - w) / 2, oy = (180 - h) / 2;
    for (int i = 0; i < p.count; ++i) {
        double x = ox + (p.cells[i][0] - minC) * s;
        double y = oy + (maxR - p.cells[i][1]) * s;
        bevelBlock(cr, x, y, s, p.colour);
    }
    return img;
}

// ---------------------------------------------------------------------------------------------
// The well's frame and the HUD cards
// ---------------------------------------------------------------------------------------------

// Board.png: 468 x 910 at (270, 640) spans x 36..504, y 185..1095. The well inside is exactly the
// 10 x 20 cells: x 51..491, y 201..1081, i.e. (15, 14) .. (455, 894) in the picture. The well is a
// translucent dark glass: the background and the motion trails (drawn under the frame) show through
// faintly, the grid lines stay, and the blocks stand above it.
Image artBoard() {
    Image img(468, 910);
    Pen cr(img);
    const double hx = 15, hy = 14, hw = 440, hh = 880;
    // the rim: an opaque ring around the hole
    roundRect(cr, 0, 0, 468, 910, 20);
    roundRect(cr, hx - 4, hy - 4, hw + 8, hh + 8, 9);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    setVGradient(cr, 0, 910, hex(0xbff3ff), hex(0x4f8fe8));
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    roundRect(cr, 2.5, 2.5, 463, 905, 18);
    setColour(cr, {1, 1, 1, 0.6});
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // the inner lip between rim and glass
    roundRect(cr, hx - 2, hy - 2, hw + 4, hh + 4, 8);
    setColour(cr, hex(0x1f3a8a));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // the glass
    roundRect(cr, hx, hy, hw, hh, 6);
    setVGradient(cr, hy, hy + hh, hex(0x1d2560, 0.55), hex(0x12163a, 0.62));
    cairo_fill(cr);
    // faint column stripes and the cell grid
    for (int c = 0; c < 10; c += 2) {
        cairo_rectangle(cr, hx + c * 44, hy, 44, hh);
        setColour(cr, {1, 1, 1, 0.03});
        cairo_fill(cr);
    }
    cairo_set_line_width(cr, 1);
    setColour(cr, {0.6, 0.8, 1, 0.14});
    for (int c = 1; c < 10; ++c) {
        cairo_move_to(cr, hx + c * 44 + 0.5, hy);
        cairo_line_to(cr, hx + c * 44 + 0.5, hy + hh);
    }
    for (int r = 1; r < 20; ++r) {
        cairo_move_to(cr, hx, hy + r * 44 + 0.5);
        cairo_line_to(cr, hx + hw, hy + r * 44 + 0.5);
    }
    cairo_stroke(cr);
    // inner shadow under the top rim
    cairo_rectangle(cr, hx, hy, hw, 16);
    setVGradient(cr, hy, hy + 16, {0, 0, 0, 0.3}, {0, 0, 0, 0});
    cairo_fill(cr);
    return img;
}

// Square1.png: 241 x 382, the HUD card. Upright it is the score panel (its left 50 points tuck under
// the frame, and the panel carries a second copy 31 points lower); turned 90 degrees at (504, 560),
// (505, 445) and (505, 550) it backs the next, time, blocks-left and speed boxes, the copies standing
// 10 to 115 points apart, their picture rows from 204 down lying under the well. Two rules follow:
// - the well is translucent, so every copy must be clear where it lies under the glass: the card
//   ends 200 px from the top (turned: x 504..695; upright: the top of the panel, y 891..1095 and the
//   copy's 860..1064), and the score column and stars below hang on the background;
// - so that stacked copies read as one clean column, the card is a single flat opaque colour with
//   feathered edges and no rim: where copies overlap nothing changes, and their union shows one soft
//   outline. The boxes drawn on it bring their own bright rims.
Image artSquare1() {
    Image img(241, 382);
    cairo_surface_t* s = img.surface();
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const double w = 241, h = 200, feather = 12, radius = 26;
    const double r = 0x18 / 255.0, g = 0x20 / 255.0, b = 0x5c / 255.0;
    for (int y = 0; y < 382; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 241; ++x) {
            // distance inside the rounded rectangle (0, 0, w, h) of the given corner radius
            double px = x + 0.5, py = y + 0.5;
            double qx = std::max(radius - px, px - (w - radius));
            double qy = std::max(radius - py, py - (h - radius));
            double inside;
            if (qx > 0 && qy > 0)
                inside = radius - std::hypot(qx, qy);
            else
                inside = std::min({px, w - px, py, h - py});
            double t = std::clamp(inside / feather, 0.0, 1.0);
            double a = t * t * (3 - 2 * t);
            auto c = [&](double v) { return static_cast<uint32_t>(std::lround(v * a * 255)); };
            row[x] = (static_cast<uint32_t>(std::lround(a * 255)) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
        }
    }
    cairo_surface_mark_dirty(s);
    return img;
}

Image artLabel(const char* text, int width, int height, double inkWidth, double align) {
    Image img(width, height);
    Pen cr(img);
    TextStyle s = captionStyle(height * 0.72);
    s.fill = hex(0xfff6b0);
    s.fillBottom = hex(0xffc933);
    if (inkWidth <= 0) inkWidth = width - 4;
    s = fitted(cr, text, s, inkWidth);
    drawText(cr, text, 2 + (width - 4) * align, height / 2.0, s, align);
    return img;
}

// ScoreBar.png: 40 x 244 at panel (90, 120): the tube the score column fills. Its channel runs from
// panel y 6 (column foot) to 241 (top of the cap over a full column at 233).
Image artScoreBar() {
    Image img(40, 244);
    Pen cr(img);
    roundRect(cr, 2, 0, 36, 244, 18);
    setHGradient(cr, 2, 38, hex(0x7fd8ff), hex(0x2a5fc0));
    cairo_fill(cr);
    roundRect(cr, 8, 3, 24, 238, 12);
    setHGradient(cr, 8, 32, hex(0x080b22), hex(0x1a2150));
    cairo_fill(cr);
    // marks at a third and two thirds of a full column
    cairo_set_line_width(cr, 2);
    setColour(cr, {1, 1, 1, 0.7});
    for (double yUp : {6 + 227.0 / 3, 6 + 2 * 227.0 / 3}) {
        double y = 242 - yUp;
        cairo_move_to(cr, 30, y);
        cairo_line_to(cr, 37, y);
    }
    cairo_stroke(cr);
    return img;
}

static void columnGradient(cairo_t* cr) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 24, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.85, 0.45, 0.0);
    cairo_pattern_add_color_stop_rgb(p, 0.35, 1.0, 0.93, 0.35);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.95, 0.55, 0.05);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// Score_Column.png: 24 x 1, stretched up to 227 times.
Image artScoreColumn() {
    Image img(24, 1);
    Pen cr(img);
    cairo_rectangle(cr, 0, 0, 24, 1);
    columnGradient(cr);
    cairo_fill(cr);
    return img;
}

// Score_Column_Top.png / ScoreInBottom.png: 24 x 8 rounded ends of the column.
Image artScoreColumnCap(bool top) {
    Image img(24, 8);
    Pen cr(img);
    cairo_save(cr);
    if (!top) {
        cairo_translate(cr, 0, 8);
        cairo_scale(cr, 1, -1);
    }
    cairo_move_to(cr, 0, 8);
    cairo_curve_to(cr, 0, 1, 4, 0, 12, 0);
    cairo_curve_to(cr, 20, 0, 24, 1, 24, 8);
    cairo_close_path(cr);
    columnGradient(cr);
    cairo_fill(cr);
    cairo_restore(cr);
    return img;
}

// Score_In.png: 200 x 56, the recessed box behind a number.
Image artScoreIn() {
    Image img(200, 56);
    Pen cr(img);
    roundRect(cr, 1, 1, 198, 54, 16);
    setColour(cr, hex(0x6fc8f5));
    cairo_fill(cr);
    roundRect(cr, 4, 4, 192, 48, 13);
    setVGradient(cr, 4, 52, hex(0x070a20), hex(0x1b2358));
    cairo_fill(cr);
    return img;
}

// Star_Black.png (an empty slot) and Star_Normal.png (the flying gold star): 30 x 30.
Image artStar(bool gold) {
    Image img(30, 30);
    Pen cr(img);
    if (gold) {
        goldStar(cr, 15, 16, 13);
    } else {
        starPath(cr, 15, 16, 13, 6.2);
        setColour(cr, hex(0x0b0e2a));
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.8);
        setColour(cr, hex(0x7fa6e8));
        cairo_stroke(cr);
    }
    return img;
}

// Next_In.png: 220 x 130, shown at 0.76 across: the window of the next piece (x 508..676, y 495..625).
Image artNextIn() {
    Image img(220, 130);
    Pen cr(img);
    roundRect(cr, 1, 1, 218, 128, 20);
    setColour(cr, hex(0x6fc8f5));
    cairo_fill(cr);
    roundRect(cr, 5, 5, 210, 120, 16);
    setRadial(cr, 110, 65, 120, hex(0x1e2766), hex(0x080b22));
    cairo_fill(cr);
    return img;
}

// Buttons.png: 700 x 140, five 140 x 140 frames: left, right, rotate, down, drop.
Image artButtons() {
    Image img(700, 140);
    Pen cr(img);
    const Glyph glyphs[5] = {Glyph::Left, Glyph::Right, Glyph::Rotate, Glyph::Down, Glyph::Drop};
    for (int i = 0; i < 5; ++i) roundButton(cr, 70 + 140 * i, 68, 60, glyphs[i]);
    return img;
}

// ---------------------------------------------------------------------------------------------
// Time column, rising-row bar, yellow line
// ---------------------------------------------------------------------------------------------

// TimeBar.png: 168 x 26 at (595, 420): x 511..679; its channel x 520..674, y 413..427.
Image artTimeBar() {
    Image img(168, 26);
    Pen cr(img);
    roundRect(cr, 0, 0, 168, 26, 13);
    setVGradient(cr, 0, 26, hex(0x9fe8ff), hex(0x2a5fc0));
    cairo_fill(cr);
    roundRect(cr, 8, 5, 156, 16, 8);
    setVGradient(cr, 5, 21, hex(0x05071a), hex(0x1a2150));
    cairo_fill(cr);
    return img;
}

static void timeGradient(cairo_t* cr) { setVGradient(cr, 0, 14, hex(0xb8ff9c), hex(0x17b85a)); }

// TimeBarIn.png: 1 x 14, stretched up to 137 across.
Image artTimeBarIn() {
    Image img(1, 14);
    Pen cr(img);
    cairo_rectangle(cr, 0, 0, 1, 14);
    timeGradient(cr);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 2, 1, 2);
    setColour(cr, {1, 1, 1, 0.45});
    cairo_fill(cr);
    return img;
}

// TimeInBottom.png (left end, at x 525) and TimeInTop.png (right end over a full bar, at x 669): 10 x 14.
Image artTimeCap(bool right) {
    Image img(10, 14);
    Pen cr(img);
    cairo_save(cr);
    if (right) {
        cairo_translate(cr, 10, 0);
        cairo_scale(cr, -1, 1);
    }
    cairo_move_to(cr, 10, 0);
    cairo_line_to(cr, 7, 0);
    cairo_curve_to(cr, 1, 0, 0, 3, 0, 7);
    cairo_curve_to(cr, 0, 11, 1, 14, 7, 14);
    cairo_line_to(cr, 10, 14);
    cairo_close_path(cr);
    timeGradient(cr);
    cairo_fill(cr);
    cairo_restore(cr);
    return img;
}

// TimeLine.png: 6 x 24, the marker at the end of the bar.
Image artTimeLine() {
    Image img(6, 24);
    Pen cr(img);
    roundRect(cr, 0.5, 0.5, 5, 23, 2.5);
    setColour(cr, hex(0xffffff));
    cairo_fill_preserve(cr);
    setColour(cr, hex(0x1f8a4c));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return img;
}

// A round soft glow (TimeLineGlow.png, 24 x 24).
Image artGlowDot(int size) {
    Image img(size, size);
    Pen cr(img);
    double c = size / 2.0;
    cairo_arc(cr, c, c, c, 0, 2 * M_PI);
    cairo_pattern_t* p = cairo_pattern_create_radial(c, c, 0, c, c, c);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.35, 0.8, 1, 0.7, 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.5, 1, 0.5, 0);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    return img;
}

// BottomBoard.png: 460 x 60 at (270, 190): a tray under the frame; its lower 25 points show
// (y 160..185) and carry the rising-row bar at y 185.
Image artBottomBoard() {
    Image img(460, 60);
    Pen cr(img);
    roundRect(cr, 0, 0, 460, 60, 16);
    setVGradient(cr, 0, 60, hex(0x4f8fe8), hex(0x2a4fa8));
    cairo_fill(cr);
    roundRect(cr, 4, 4, 452, 52, 13);
    setVGradient(cr, 4, 56, hex(0x1d2560), hex(0x12163a));
    cairo_fill(cr);
    return img;
}

// BrickMoveUp_Line.png: 1 x 6, stretched 435 across: the rising-row countdown.
Image artMoveUpLine() {
    Image img(1, 6);
    Pen cr(img);
    cairo_rectangle(cr, 0, 0, 1, 6);
    setVGradient(cr, 0, 6, hex(0xffd36b), hex(0xff5a1f));
    cairo_fill(cr);
    return img;
}

// DotImageColor.png: one white pixel, scaled and tinted into strips, dimmers and overlays.
Image artDot() {
    Image img(1, 1);
    Pen cr(img);
    cairo_rectangle(cr, 0, 0, 1, 1);
    setColour(cr, {1, 1, 1, 1});
    cairo_fill(cr);
    return img;
}

// Level_Line.png: 444 x 8 across the well at the yellow line.
Image artLevelLine() {
    Image img(444, 8);
    Pen cr(img);
    roundRect(cr, 0, 0, 444, 8, 4);
    setVGradient(cr, 0, 8, hex(0xfff27a), hex(0xe8a800));
    cairo_fill(cr);
    cairo_rectangle(cr, 4, 2, 436, 1.5);
    setColour(cr, {1, 1, 1, 0.7});
    cairo_fill(cr);
    return img;
}

// Level_LineGlow.png: 90 x 24, the glint that runs along the yellow line.
Image artLevelLineGlow() {
    Image img(90, 24);
    Pen cr(img);
    cairo_save(cr);
    cairo_translate(cr, 45, 12);
    cairo_scale(cr, 45, 12);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 0.9, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.4, 1, 0.95, 0.5, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.9, 0.3, 0);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    cairo_restore(cr);
    return img;
}

// ---------------------------------------------------------------------------------------------
// Pop-up numbers, badges, countdown
// ---------------------------------------------------------------------------------------------

// ScoreNumber.png: 160 x 100, four 80 x 50 frames "+10" "+25" / "+50" "+90". White so the game's
// tints show; the outline stays dark under any tint.
Image artScoreNumber() {
    Image img(160, 100);
    Pen cr(img);
    const char* texts[4] = {"+10", "+25", "+50", "+90"};
    for (int i = 0; i < 4; ++i) {
        TextStyle s = captionStyle(34);
        s.fillBottom = hex(0xe6e6e6);
        s.outline = hex(0x101010);
        s.outlineWidth = 3;
        s = fitted(cr, texts[i], s, 74);
        drawText(cr, texts[i], 40 + 80 * (i % 2), 25 + 50 * (i / 2), s);
    }
    return img;
}

// BonusNumber.png: 260 x 320, four 260 x 80 frames, combo 10 to 40 from top to bottom.
Image artBonusNumber() {
    Image img(260, 320);
    Pen cr(img);
    const char* texts[4] = {"COMBO +10", "COMBO +20", "COMBO +30", "COMBO +40"};
    const uint32_t top[4] = {0xfff7a0, 0xffe08a, 0xffb0e0, 0xffb3ff};
    const uint32_t bottom[4] = {0xffc21a, 0xff8a1a, 0xff3f8e, 0xc040ff};
    for (int i = 0; i < 4; ++i) {
        TextStyle s = captionStyle(40);
        s.fill = hex(top[i]);
        s.fillBottom = hex(bottom[i]);
        s.outlineWidth = 4;
        s = fitted(cr, texts[i], s, 250);
        drawText(cr, texts[i], 130, 40 + 80 * i, s);
    }
    return img;
}

// SpeedIncrease.png: 380 x 120, popped up over the well at each speed step.
Image artSpeedIncrease() {
    Image img(380, 120);
    Pen cr(img);
    pillButton(cr, 10, 14, 360, 96, kOrange(), "", 10);
    TextStyle t = captionStyle(52);
    t.outline = darker(kOrange(), 0.6);
    t = fitted(cr, "SPEED UP!", t, 240);
    drawText(cr, "SPEED UP!", 190, 60, t);
    for (double x : {44.0, 336.0}) {
        cairo_save(cr);
        cairo_translate(cr, x, 60);
        cairo_move_to(cr, 0, -22);
        cairo_line_to(cr, 16, -2);
        cairo_line_to(cr, 6, -2);
        cairo_line_to(cr, 6, 20);
        cairo_line_to(cr, -6, 20);
        cairo_line_to(cr, -6, -2);
        cairo_line_to(cr, -16, -2);
        cairo_close_path(cr);
        setColour(cr, hex(0xffffff));
        cairo_fill_preserve(cr);
        setColour(cr, darker(kOrange(), 0.6));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    return img;
}

// WhiteStroke.png: 56 x 56, the flash over each cleared block.
Image artWhiteStroke() {
    Image img(56, 56);
    Pen cr(img);
    softShadow(cr, 6, 6, 44, 44, 8, 6, {1, 1, 1, 0.8});
    roundRect(cr, 6, 6, 44, 44, 8);
    setRadial(cr, 28, 28, 34, {1, 1, 1, 1}, {1, 1, 1, 0.55});
    cairo_fill(cr);
    return img;
}

// Motion_Move.png: 64 x 64 trail texture, soft across its width, even along its length.
Image artMotionMove() {
    Image img(64, 64);
    Pen cr(img);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 64, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.3, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(p, 0.7, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_paint(cr);
    return img;
}

static Image bigWord(int w, int h, const char* text, double size, uint32_t top, uint32_t bottom) {
    Image img(w, h);
    Pen cr(img);
    TextStyle s = captionStyle(size);
    s.fill = hex(top);
    s.fillBottom = hex(bottom);
    s.outlineWidth = size * 0.08;
    s.shadowDy = size * 0.08;
    s.shadow = {0, 0, 0.15, 0.45};
    s = fitted(cr, text, s, w - 20);
    // a white inner rim, then the coloured letters
    TextStyle rim = s;
    rim.fill = hex(0xffffff);
    rim.fillBottom = {-1, 0, 0, 0};
    rim.outlineWidth = s.outlineWidth * 1.9;
    rim.outline = kInk();
    drawText(cr, text, w / 2.0, h / 2.0, rim);
    s.outline = hex(0xffffff);
    s.outlineWidth = size * 0.035;
    s.shadow.a = 0;
    drawText(cr, text, w / 2.0, h / 2.0, s);
    return img;
}

Image artReady() { return bigWord(420, 140, "READY?", 100, 0xfff27a, 0xff9a1f); }
Image artGo() { return bigWord(300, 160, "GO!", 130, 0xc8ff7a, 0x1fbf4a); }

// MenuButton.png / HelpButton.png: 170 x 75 tabs at y 1120 over the frame's top rim; the frame hides
// their lowest 13 points, so the caption sits in the upper 62.
Image artTopTab(const char* text, bool help) {
    Image img(170, 75);
    Pen cr(img);
    Rgb colour = help ? kGreen() : kOrange();
    roundRect(cr, 2, 4, 166, 71, 24);
    setColour(cr, {0, 0, 0, 0.25});
    cairo_fill(cr);
    glossyPanel(cr, 2, 1, 166, 72, 24, colour);
    // icon: pause bars or a question mark in a ring
    double ix = 34, iy = 31;
    cairo_arc(cr, ix, iy, 17, 0, 2 * M_PI);
    setColour(cr, hex(0xffffff));
    cairo_fill(cr);
    if (help) {
        TextStyle q;
        q.face = Face::Bold;
        q.size = 26;
        q.fill = darker(colour, 0.45);
        drawText(cr, "?", ix, iy, q);
    } else {
        setColour(cr, darker(colour, 0.45));
        cairo_rectangle(cr, ix - 8, iy - 9, 6, 18);
        cairo_rectangle(cr, ix + 2, iy - 9, 6, 18);
        cairo_fill(cr);
    }
    TextStyle s = captionStyle(28);
    s.outline = darker(colour, 0.6);
    s = fitted(cr, text, s, 100);
    drawText(cr, text, 108, iy, s);
    return img;
}

// MissionBoard.png: 720 x 170, the banner that slides in at the start; the mission text is the
// game's label at (360, 57) from its foot, one or two lines.
Image artMissionBoard() {
    Image img(720, 170);
    Pen cr(img);
    cairo_rectangle(cr, 0, 18, 720, 152);
    setVGradient(cr, 18, 170, hex(0x23307a), hex(0x141a48));
    cairo_fill(cr);
    for (double y : {18.0, 166.0}) {
        cairo_rectangle(cr, 0, y, 720, 4);
        setColour(cr, kRim());
        cairo_fill(cr);
    }
    pillButton(cr, 250, 0, 220, 48, kPink(), "MISSION", 28);
    return img;
}

// A one-pixel-wide slice of a full-width band (stretched 970 across): navy body, bright rims.
Image artSlice(int height, double alpha) {
    Image img(1, height);
    Pen cr(img);
    cairo_rectangle(cr, 0, 0, 1, height);
    setVGradient(cr, 0, height, hex(0x25327e, alpha), hex(0x121744, alpha));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 0, 1, 4);
    cairo_rectangle(cr, 0, height - 4, 1, 4);
    setColour(cr, kRim());
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 4, 1, 2);
    cairo_rectangle(cr, 0, height - 6, 1, 2);
    setColour(cr, hex(0x2f6fd6));
    cairo_fill(cr);
    return img;
}

}  // namespace assetgen
