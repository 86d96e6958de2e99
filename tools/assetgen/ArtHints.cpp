// ArtHints: the speech bubbles of the first Amateur levels and the face parts the texture
// catalogue preloads.
#include <algorithm>
#include <cmath>

#include "Art.h"

namespace assetgen {

// Hint1..6.png: 340 x 178 speech bubbles of the first Amateur levels, each with a tail towards the
// part of the screen it explains.
Image artHint(int n) {
    struct HintText {
        const char* text;
        double tailX, tailY;  // tip of the tail in the picture
    };
    static const HintText hints[6] = {
        {"Fill a whole row to clear it.\nScore 50 points before\nthe clock runs out!", 292, 3},
        {"Clear the blocks down\nto the yellow line\nbefore time is up!", 52, 175},
        {"Only so many blocks:\nwatch the BLOCKS LEFT\ncounter on the right!", 288, 175},
        {"Bring the pile under\nthe yellow line before\nyour blocks run out!", 52, 175},
        {"Every cleared row\nrefills the clock!", 337, 140},
        {"New rows rise from\nthe bottom. Keep up!", 170, 175},
    };
    const HintText& h = hints[std::clamp(n, 1, 6) - 1];
    Image img(340, 178);
    Pen cr(img);
    double bx = 20, by = 30, bw = 300, bh = 118;
    // the tail grows from the bubble's edge nearest to its tip
    double baseX, baseY;
    if (h.tailY < by) {
        baseX = std::clamp(h.tailX, bx + 34, bx + bw - 34), baseY = by + 6;
    } else if (h.tailY > by + bh) {
        baseX = std::clamp(h.tailX, bx + 34, bx + bw - 34), baseY = by + bh - 6;
    } else {
        baseY = std::clamp(h.tailY, by + 26, by + bh - 26);
        baseX = h.tailX > bx + bw ? bx + bw - 6 : bx + 6;
    }
    double dx = h.tailX - baseX, dy = h.tailY - baseY, len = std::hypot(dx, dy);
    double nx = -dy / len * 13, ny = dx / len * 13;
    auto tail = [&] {
        cairo_move_to(cr, baseX + nx, baseY + ny);
        cairo_line_to(cr, h.tailX, h.tailY);
        cairo_line_to(cr, baseX - nx, baseY - ny);
        cairo_close_path(cr);
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, hex(0x2f6fd6));
    tail();
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    roundRect(cr, bx - 3, by - 3, bw + 6, bh + 6, 25);
    cairo_fill(cr);
    setColour(cr, hex(0xffffff));
    roundRect(cr, bx, by, bw, bh, 22);
    cairo_fill(cr);
    tail();
    cairo_fill(cr);
    TextStyle s;
    s.face = Face::Condensed;
    s.size = 26;
    s.fill = kInk();
    s.lineSpacing = 1.12;
    s = fitted(cr, h.text, s, bw - 30);
    drawText(cr, h.text, bx + bw / 2, by + bh / 2, s);
    return img;
}

// ---------------------------------------------------------------------------------------------
// Face parts (preloaded by the texture catalogue)
// ---------------------------------------------------------------------------------------------

// Eye_01..03.png: 48 x 48, looking ahead, aside and up.
Image artEye(int n) {
    Image img(48, 48);
    Pen cr(img);
    cairo_arc(cr, 24, 24, 21, 0, 2 * M_PI);
    setColour(cr, kInk());
    cairo_fill(cr);
    cairo_arc(cr, 24, 24, 18, 0, 2 * M_PI);
    setColour(cr, hex(0xffffff));
    cairo_fill(cr);
    const double px[3] = {24, 30, 24}, py[3] = {26, 24, 18};
    int i = std::clamp(n, 1, 3) - 1;
    cairo_arc(cr, px[i], py[i], 8, 0, 2 * M_PI);
    setColour(cr, kInk());
    cairo_fill(cr);
    cairo_arc(cr, px[i] - 3, py[i] - 3, 2.5, 0, 2 * M_PI);
    setColour(cr, hex(0xffffff));
    cairo_fill(cr);
    return img;
}

// Eye_In.png: 20 x 20, a pupil.
Image artEyeIn() {
    Image img(20, 20);
    Pen cr(img);
    cairo_arc(cr, 10, 10, 8, 0, 2 * M_PI);
    setColour(cr, kInk());
    cairo_fill(cr);
    cairo_arc(cr, 7, 7, 2.5, 0, 2 * M_PI);
    setColour(cr, hex(0xffffff));
    cairo_fill(cr);
    return img;
}

// Mouth_01..03.png: 64 x 32, a smile, an open "oh" and a flat line.
Image artMouth(int n) {
    Image img(64, 32);
    Pen cr(img);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 5);
    setColour(cr, kInk());
    switch (std::clamp(n, 1, 3)) {
        case 1:
            cairo_move_to(cr, 10, 9);
            cairo_curve_to(cr, 20, 28, 44, 28, 54, 9);
            cairo_stroke(cr);
            break;
        case 2:
            cairo_save(cr);
            cairo_translate(cr, 32, 16);
            cairo_scale(cr, 1, 0.8);
            cairo_arc(cr, 0, 0, 12, 0, 2 * M_PI);
            cairo_restore(cr);
            cairo_fill_preserve(cr);
            cairo_stroke(cr);
            break;
        default:
            cairo_move_to(cr, 14, 16);
            cairo_line_to(cr, 50, 16);
            cairo_stroke(cr);
            break;
    }
    return img;
}

}  // namespace assetgen
