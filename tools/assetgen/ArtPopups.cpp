// ArtPopups: the results popup, the options popup, the exit and rate popups and the help page.
// Each popup's pictures are laid out for the positions the popup gives its nodes.
#include <algorithm>
#include <cmath>

#include "Art.h"

namespace assetgen {

// A recessed strip that a number is shown in.
static void numberWell(cairo_t* cr, double x, double y, double w, double h) {
    roundRect(cr, x, y, w, h, h / 2);
    setColour(cr, hex(0x6fc8f5, 0.8));
    cairo_fill(cr);
    roundRect(cr, x + 3, y + 3, w - 6, h - 6, h / 2 - 3);
    setVGradient(cr, y, y + h, hex(0x070a20), hex(0x1b2358));
    cairo_fill(cr);
}

// GameOverBoardLabel.png / MissionComplete.png: 720 x 560 over the band at (360, 640), spanning
// y 360..920. Title near the top (the close button sits at (670, 855)), captions for the best score
// (label at y 608) and the counted score (y 538); the stars stand at y 725, the buttons at y 440.
// The score labels end at x 600 (size 55): the wells hold six digits. A won level's bonus line
// comes to rest at (250, 540) and runs to the right from there, so the captions end well before
// x 250.
Image artResultLabel(bool won) {
    Image img(720, 560);
    Pen cr(img);
    auto cy = [](double yUp) { return 920 - yUp; };
    TextStyle title = captionStyle(64);
    title.fill = won ? hex(0xfff6a0) : hex(0xffc2b0);
    title.fillBottom = won ? hex(0xffb300) : hex(0xff4a3a);
    title.outlineWidth = 5;
    const char* text = won ? "MISSION COMPLETE!" : "GAME OVER";
    title = fitted(cr, text, title, 500);
    drawText(cr, text, 350, cy(862), title);
    // a soft glow behind the star row
    cairo_save(cr);
    cairo_translate(cr, 360, cy(725));
    cairo_scale(cr, 300, 90);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    setRadial(cr, 360, cy(725), 300, {1, 1, 1, won ? 0.22 : 0.1}, {1, 1, 1, 0});
    cairo_fill(cr);
    // six digits at size 55 are 204 wide: x 396..600, with room for the rim on either side
    const double wellLeft = 368, wellWidth = 262;
    numberWell(cr, wellLeft, cy(608) - 34, wellWidth, 68);
    numberWell(cr, wellLeft, cy(538) - 34, wellWidth, 68);
    TextStyle cap = captionStyle(40);
    cap.fill = hex(0xfff3a6);
    cap.fillBottom = hex(0xffd34a);
    cap = fitted(cr, "SCORE", cap, 160);
    drawText(cr, "BEST", 48, cy(608), cap, 0);
    drawText(cr, "SCORE", 48, cy(538), cap, 0);
    return img;
}

// GameOverButtons.png: 520 x 200: replay (260,0,260,100) and next (0,100,260,100).
Image artGameOverButtons() {
    Image img(520, 200);
    Pen cr(img);
    pillButton(cr, 265, 6, 250, 90, kTeal(), "REPLAY", 40);
    pillButton(cr, 5, 106, 250, 90, kGreen(), "NEXT", 40);
    return img;
}

void popupBoard(cairo_t* cr, const char* heading) {
    roundRect(cr, 0, 6, 600, 754, 40);
    setColour(cr, {0, 0, 0, 0.3});
    cairo_fill(cr);
    hudCard(cr, 0, 0, 600, 754, 40);
    TextStyle title = captionStyle(58);
    title.fill = hex(0xfff6b0);
    title.fillBottom = hex(0xffc933);
    drawText(cr, heading, 290, 760 - 704, title);
}

// OptionBoard.png: 600 x 760 at (360, 640). The rows of the game stand at y 576, 485, 394, 303, 212
// (from the foot) with check boxes at x 480; the direction label at (380, 297); close at
// (550, 710); restore at (300, 85).
Image artOptionBoard() {
    Image img(600, 760);
    Pen cr(img);
    auto cy = [](double yUp) { return 760 - yUp; };
    popupBoard(cr, "OPTIONS");
    const double rows[5] = {576, 485, 394, 303, 212};
    const char* names[5] = {"Music", "Sound effects", "Gestures", "Rotate", "Landing guide"};
    cairo_set_line_width(cr, 2);
    setColour(cr, {0.6, 0.85, 1, 0.25});
    for (int i = 0; i < 4; ++i) {
        double y = cy((rows[i] + rows[i + 1]) / 2);
        cairo_move_to(cr, 40, y);
        cairo_line_to(cr, 560, y);
    }
    cairo_stroke(cr);
    for (int i = 0; i < 5; ++i) {
        TextStyle s = captionStyle(36, Face::Condensed);
        drawText(cr, names[i], 50, cy(rows[i]), s, 0);
    }
    return img;
}

// OptionCheckBox.png: 300 x 100: the box (0,0,100,100) and its tick (200,0,100,100).
Image artOptionCheckBox() {
    Image img(300, 100);
    Pen cr(img);
    roundRect(cr, 18, 20, 64, 64, 14);
    setColour(cr, {0, 0, 0, 0.3});
    cairo_fill(cr);
    roundRect(cr, 18, 16, 64, 64, 14);
    setColour(cr, kRim());
    cairo_fill(cr);
    roundRect(cr, 23, 21, 54, 54, 10);
    setVGradient(cr, 21, 75, hex(0x070a20), hex(0x1b2358));
    cairo_fill(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    auto tick = [&] {
        cairo_move_to(cr, 230, 50);
        cairo_line_to(cr, 247, 68);
        cairo_line_to(cr, 278, 24);
    };
    tick();
    cairo_set_line_width(cr, 20);
    setColour(cr, kInk());
    cairo_stroke(cr);
    tick();
    cairo_set_line_width(cr, 12);
    setVGradient(cr, 24, 68, hex(0xb8ff9c), hex(0x17b85a));
    cairo_stroke(cr);
    return img;
}

// OptionChoose.png: 500 x 84, the highlight of a pressed row.
Image artOptionChoose() {
    Image img(500, 84);
    Pen cr(img);
    roundRect(cr, 2, 2, 496, 80, 24);
    setColour(cr, {1, 1, 1, 0.16});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    setColour(cr, hex(0x9fe8ff, 0.8));
    cairo_stroke(cr);
    return img;
}

// OptionCloseButton.png: 66 x 64, a red disc with a white cross.
Image artCloseButton() {
    Image img(66, 64);
    Pen cr(img);
    cairo_arc(cr, 33, 33, 30, 0, 2 * M_PI);
    setColour(cr, {0, 0, 0, 0.3});
    cairo_fill(cr);
    glossyPanel(cr, 3, 1, 60, 60, 30, kRed());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
        cairo_move_to(cr, 21, 19);
        cairo_line_to(cr, 45, 43);
        cairo_move_to(cr, 45, 19);
        cairo_line_to(cr, 21, 43);
        cairo_set_line_width(cr, pass ? 7 : 11);
        setColour(cr, pass ? hex(0xffffff) : darker(kRed(), 0.5));
        cairo_stroke(cr);
    }
    return img;
}

// OptionRestore.png: 363 x 97.
Image artRestoreButton() {
    Image img(363, 97);
    Pen cr(img);
    pillButton(cr, 4, 3, 355, 90, kOrange(), "RESTORE DEFAULTS", 34);
    return img;
}

// ExitBoardLabel.png: 720 x 340 over the band at (360, 640) (y 470..810); buttons at y 540.
Image artExitLabel() {
    Image img(720, 340);
    Pen cr(img);
    TextStyle title = captionStyle(56);
    title.fill = hex(0xfff6b0);
    title.fillBottom = hex(0xffc933);
    drawText(cr, "LEAVING?", 360, 62, title);
    TextStyle body = captionStyle(32, Face::Condensed);
    drawText(cr, "Do you really want to\nquit the game?", 360, 146, body);
    return img;
}

// RateLabel.png: 720 x 420 over the band at (360, 640) (y 430..850); buttons at y 490.
Image artRateLabel() {
    Image img(720, 420);
    Pen cr(img);
    TextStyle title = captionStyle(54);
    title.fill = hex(0xfff6b0);
    title.fillBottom = hex(0xffc933);
    title = fitted(cr, "ENJOYING QUORRIN?", title, 640);
    drawText(cr, "ENJOYING QUORRIN?", 360, 60, title);
    for (int i = 0; i < 5; ++i) goldStar(cr, 360 + (i - 2) * 64, 138, 26);
    TextStyle body = captionStyle(30, Face::Condensed);
    drawText(cr, "Give it a rating in the store\nand tell us what you think!", 360, 222, body);
    return img;
}

// ExitButtons.png / RateButtons.png: 520 x 100, two 260 x 100 buttons side by side.
Image artTwoButtons(const char* left, Rgb leftColour, const char* right, Rgb rightColour) {
    Image img(520, 100);
    Pen cr(img);
    pillButton(cr, 5, 6, 250, 90, leftColour, left, 40);
    pillButton(cr, 265, 6, 250, 90, rightColour, right, 40);
    return img;
}

// ---------------------------------------------------------------------------------------------
// The help page
// ---------------------------------------------------------------------------------------------

// A fingertip with the motion of a gesture.
static void gestureIcon(cairo_t* cr, double cx, double cy, int kind) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, hex(0xfff3a6));
    cairo_set_line_width(cr, 5);
    if (kind == 0) {  // drag sideways
        cairo_move_to(cr, cx - 44, cy);
        cairo_line_to(cr, cx + 44, cy);
        cairo_move_to(cr, cx - 32, cy - 10);
        cairo_line_to(cr, cx - 44, cy);
        cairo_line_to(cr, cx - 32, cy + 10);
        cairo_move_to(cr, cx + 32, cy - 10);
        cairo_line_to(cr, cx + 44, cy);
        cairo_line_to(cr, cx + 32, cy + 10);
        cairo_stroke(cr);
    } else if (kind == 1) {  // swipe down
        cairo_move_to(cr, cx, cy - 36);
        cairo_line_to(cr, cx, cy + 36);
        cairo_move_to(cr, cx - 12, cy + 22);
        cairo_line_to(cr, cx, cy + 36);
        cairo_line_to(cr, cx + 12, cy + 22);
        cairo_stroke(cr);
    } else {  // tap
        for (double r : {26.0, 36.0}) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        }
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    cairo_arc(cr, cx, cy, 15, 0, 2 * M_PI);
    setColour(cr, hex(0xffffff));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    setColour(cr, kBlue());
    cairo_stroke(cr);
}

// Tut.png: 640 x 1100, the help page shown at (360, 640) at 0.8 to 0.97.
Image artTut() {
    Image img(640, 1100);
    Pen cr(img);
    hudCard(cr, 0, 0, 640, 1100, 40);
    TextStyle title = captionStyle(58);
    title.fill = hex(0xfff6b0);
    title.fillBottom = hex(0xffc933);
    drawText(cr, "HOW TO PLAY", 320, 70, title);

    TextStyle head = captionStyle(34);
    head.fill = hex(0x9fe8ff);
    head.fillBottom = hex(0x5fb8ff);
    TextStyle body = captionStyle(29, Face::Condensed);
    body.outlineWidth = 2;
    TextStyle small = captionStyle(24, Face::Condensed);
    small.outlineWidth = 1.5;
    small.fill = hex(0xd8ecff);

    drawText(cr, "BUTTONS", 50, 150, head, 0);
    struct ButtonRow {
        Glyph a;
        int count;
        const char* text;
    };
    const ButtonRow rows[4] = {
        {Glyph::Left, 2, "Move the piece sideways"},
        {Glyph::Rotate, 1, "Turn the piece"},
        {Glyph::Down, 1, "Push it down one row"},
        {Glyph::Drop, 1, "Drop it at once"},
    };
    for (int i = 0; i < 4; ++i) {
        double y = 222 + i * 84;
        roundButton(cr, 84, y, 34, rows[i].a);
        if (rows[i].count == 2) roundButton(cr, 160, y, 34, Glyph::Right);
        drawText(cr, rows[i].text, 214, y, body, 0);
    }

    drawText(cr, "GESTURES", 50, 566, head, 0);
    drawText(cr, "when switched on in Options", 50, 602, small, 0);
    const char* gestures[3] = {"Drag sideways to move", "Swipe down to drop", "Tap anywhere to turn"};
    for (int i = 0; i < 3; ++i) {
        double y = 672 + i * 78;
        gestureIcon(cr, 110, y, i);
        drawText(cr, gestures[i], 214, y, body, 0);
    }

    drawText(cr, "GOAL", 50, 912, head, 0);
    drawText(cr,
             "Fill a row from side to side to clear it.\n"
             "Clear rows one after another for a combo!\n"
             "The game ends when the pile reaches the top.",
             320, 990, small);
    drawText(cr, "MENU pauses the game.", 320, 1062, small);
    return img;
}

}  // namespace assetgen
