// ArtHints: the speech bubbles of the first Amateur levels and the face parts the texture
// catalogue preloads.
#include <algorithm>
#include <cmath>

#include "Art.h"

namespace assetgen {

// Hint1..6.png: the speech bubbles of the first Amateur levels, each with a tail towards the part
// of the screen it explains. The play screen centres each picture on a fixed point; the bubble and
// its tail are laid out here in screen points and the picture is made just large enough around
// that point to hold them. Every bubble stays over the well (x <= 492) and every tail stops at the
// right column's edge, so the NEXT preview, the clock and the counters stay readable while the
// hints are up.
Image artHint(int n) {
    struct HintLayout {
        const char* text;
        double centreX, centreY;     // where the play screen puts the picture
        double left, bottom;         // the bubble's lower-left corner on the screen
        double tipX, tipY;           // tip of the tail on the screen
    };
    static const HintLayout hints[6] = {
        {"Fill a whole row to clear it.\nScore 50 points before\nthe clock runs out!", 460, 600, 190, 540, 496, 700},
        {"Clear the blocks down\nto the yellow line\nbefore time is up!", 400, 550, 190, 491, 282, 450},
        {"Only so many blocks:\nwatch the BLOCKS LEFT\ncounter on the right!", 460, 610, 190, 500, 500, 462},
        {"Bring the pile under\nthe yellow line before\nyour blocks run out!", 400, 550, 190, 491, 282, 450},
        {"Every cleared row\nrefills the clock!", 380, 500, 190, 450, 500, 424},
        {"New rows rise from\nthe bottom. Keep up!", 170, 320, 20, 261, 170, 234},
    };
    const HintLayout& h = hints[std::clamp(n, 1, 6) - 1];
    const double bw = 300, bh = 118, pad = 8;
    // the picture reaches from its centre to the farthest edge of the bubble or the tail
    const double halfW = pad + std::max({h.centreX - h.left, h.left + bw - h.centreX, std::abs(h.tipX - h.centreX)});
    const double halfH = pad + std::max({h.centreY - h.bottom, h.bottom + bh - h.centreY, std::abs(h.tipY - h.centreY)});
    const int width = int(std::ceil(2 * halfW)), height = int(std::ceil(2 * halfH));
    auto px = [&](double screenX) { return screenX - (h.centreX - width / 2.0); };
    auto py = [&](double screenY) { return (h.centreY + height / 2.0) - screenY; };
    const double bx = px(h.left), by = py(h.bottom + bh), tipX = px(h.tipX), tipY = py(h.tipY);

    Image img(width, height);
    Pen cr(img);
    // the tail grows from the bubble's edge nearest to its tip
    double baseX, baseY;
    if (tipY < by) {
        baseX = std::clamp(tipX, bx + 34, bx + bw - 34), baseY = by + 6;
    } else if (tipY > by + bh) {
        baseX = std::clamp(tipX, bx + 34, bx + bw - 34), baseY = by + bh - 6;
    } else {
        baseY = std::clamp(tipY, by + 26, by + bh - 26);
        baseX = tipX > bx + bw ? bx + bw - 6 : bx + 6;
    }
    double dx = tipX - baseX, dy = tipY - baseY, len = std::hypot(dx, dy);
    double nx = -dy / len * 13, ny = dx / len * 13;
    auto tail = [&] {
        cairo_move_to(cr, baseX + nx, baseY + ny);
        cairo_line_to(cr, tipX, tipY);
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
