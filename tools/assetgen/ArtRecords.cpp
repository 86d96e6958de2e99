// ArtRecords: the board of the player's own records, shown where a host has no leaderboard of
// its own. The game writes the figures on it; the board carries the heading and the captions.
#include "Art.h"

namespace assetgen {

// RecordsBoard.png: 600 x 760 at (360, 640), like the options board. Rows (from the foot): the
// Classic best at y 590, the Challenge best at 500, then the worlds Amateur, Pro and Master at
// 380, 285 and 190. Scores stand right-aligned at x 550, a world's stars from x 270; the close
// button at (550, 710).
Image artRecordsBoard() {
    Image img(600, 760);
    Pen cr(img);
    auto cy = [](double yUp) { return 760 - yUp; };
    popupBoard(cr, "RECORDS");

    const double rows[5] = {590, 500, 380, 285, 190};
    const char* names[5] = {"Classic", "Challenge", "Amateur", "Pro", "Master"};
    // thin lines between rows, a brighter one between the endless games and the worlds
    cairo_set_line_width(cr, 2);
    setColour(cr, {0.6, 0.85, 1, 0.25});
    for (double y : {545.0, 332.5, 237.5}) {
        cairo_move_to(cr, 40, cy(y));
        cairo_line_to(cr, 560, cy(y));
    }
    cairo_stroke(cr);
    cairo_set_line_width(cr, 3);
    setColour(cr, {0.6, 0.85, 1, 0.6});
    cairo_move_to(cr, 40, cy(440));
    cairo_line_to(cr, 560, cy(440));
    cairo_stroke(cr);
    TextStyle section = captionStyle(26, Face::Condensed);
    section.fill = hex(0x9fe8ff);
    drawText(cr, "BEST SCORES", 50, cy(632), section, 0);
    drawText(cr, "ADVENTURE", 50, cy(420), section, 0);

    for (int i = 0; i < 5; ++i) {
        TextStyle s = captionStyle(36, Face::Condensed);
        drawText(cr, names[i], 50, cy(rows[i]), s, 0);
    }
    return img;
}

}  // namespace assetgen
