// ArtScreens: backgrounds, the title, the menu and mode buttons, the headings of the Adventure
// screens, the level grid pictures, the result stars and the game icon.
#include <algorithm>
#include <cmath>

#include "Art.h"
#include "Synth.h"

namespace assetgen {

// ---------------------------------------------------------------------------------------------
// Backgrounds (JPEG, opaque)
// ---------------------------------------------------------------------------------------------

// Scattered translucent squares, the game's block motif, with a fixed seed.
static void blockConfetti(cairo_t* cr, int w, int h, int count, uint64_t seed, double alpha) {
    Noise rnd(seed);
    for (int i = 0; i < count; ++i) {
        double x = (rnd.next() * 0.5 + 0.5) * w, y = (rnd.next() * 0.5 + 0.5) * h;
        double s = 30 + (rnd.next() * 0.5 + 0.5) * 110;
        double a = rnd.next() * 0.5;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, a);
        roundRect(cr, -s / 2, -s / 2, s, s, s * 0.14);
        setColour(cr, {1, 1, 1, alpha * (0.5 + 0.5 * std::fabs(rnd.next()))});
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 3);
        setColour(cr, {1, 1, 1, alpha * 1.6});
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

// Background.jpg: 720 x 1280, the bright backdrop of the title and the play screen.
Image artBackground() {
    Image img(720, 1280);
    Pen cr(img);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 1280);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.20, 0.62, 0.93);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.33, 0.38, 0.88);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.45, 0.24, 0.76);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_paint(cr);
    // soft light discs
    Noise rnd(77);
    for (int i = 0; i < 14; ++i) {
        double x = (rnd.next() * 0.5 + 0.5) * 720, y = (rnd.next() * 0.5 + 0.5) * 1280;
        double r = 60 + (rnd.next() * 0.5 + 0.5) * 160;
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        setRadial(cr, x, y, r, {1, 1, 1, 0.10}, {1, 1, 1, 0});
        cairo_fill(cr);
    }
    blockConfetti(cr, 720, 1280, 26, 91, 0.06);
    // a diagonal beam of light
    cairo_move_to(cr, 0, 260);
    cairo_line_to(cr, 720, -60);
    cairo_line_to(cr, 720, 220);
    cairo_line_to(cr, 0, 540);
    cairo_close_path(cr);
    setColour(cr, {1, 1, 1, 0.05});
    cairo_fill(cr);
    return img;
}

// BackgroundBlack.jpg: 720 x 1280, the dark base of the Adventure screens, tinted by the game.
Image artBackgroundBlack() {
    Image img(720, 1280);
    Pen cr(img);
    setVGradient(cr, 0, 1280, hex(0x1c2048), hex(0x0c0e24));
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    setColour(cr, {1, 1, 1, 0.05});
    for (int x = 0; x <= 720; x += 48) {
        cairo_move_to(cr, x + 0.5, 0);
        cairo_line_to(cr, x + 0.5, 1280);
    }
    for (int y = 0; y <= 1280; y += 48) {
        cairo_move_to(cr, 0, y + 0.5);
        cairo_line_to(cr, 720, y + 0.5);
    }
    cairo_stroke(cr);
    blockConfetti(cr, 720, 1280, 18, 93, 0.05);
    return img;
}

// A heading banner (JPEG, full width) at the top of a screen: navy gradient, light stripes, a row of
// blocks along the foot, the title and a subtitle.
Image artHeading(const char* title, const char* subtitle, int height, Rgb accent) {
    Image img(720, height);
    Pen cr(img);
    setVGradient(cr, 0, height, darker(accent, 0.55), darker(accent, 0.8));
    cairo_paint(cr);
    for (int i = -4; i < 12; ++i) {
        double x = i * 90.0;
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + 40, 0);
        cairo_line_to(cr, x + 40 - height * 0.6, height);
        cairo_line_to(cr, x - height * 0.6, height);
        cairo_close_path(cr);
    }
    setColour(cr, {1, 1, 1, 0.05});
    cairo_fill(cr);
    // a foot of small blocks in all seven colours
    for (int i = 0; i < 24; ++i) bevelBlock(cr, i * 30, height - 30, 30, (i * 3) % 7);
    cairo_rectangle(cr, 0, height - 34, 720, 4);
    setColour(cr, kRim());
    cairo_fill(cr);
    double textZone = height - 34;
    TextStyle t = captionStyle(std::min(96.0, textZone * 0.42));
    t.fill = hex(0xffffff);
    t.fillBottom = lighter(accent, 0.55);
    t.outlineWidth = t.size * 0.07;
    t = fitted(cr, title, t, 660);
    drawText(cr, title, 360, textZone * 0.44, t);
    TextStyle sub = captionStyle(t.size * 0.36, Face::Condensed);
    sub.fill = hex(0xfff3a6);
    sub.fillBottom = hex(0xffd34a);
    drawText(cr, subtitle, 360, textZone * 0.8, sub);
    return img;
}

// ---------------------------------------------------------------------------------------------
// Title screen
// ---------------------------------------------------------------------------------------------

// Title.png: 720 x 210, top edge at the top of the screen. The screen moves it 20 to 140 points
// lower on wider screens, whose visible area then starts 20 points below its top, and the play button
// stands at y 870 +- 50: so the drawing keeps 24 px clear at the top and the picture ends 210 px down
// (at worst 1140 - 210 = 930, above the play button).
Image artTitle() {
    Image img(720, 210);
    Pen cr(img);
    const char* letters[7] = {"Q", "U", "O", "R", "R", "I", "N"};
    TextStyle base;
    base.face = Face::Bold;
    base.size = 116;
    double widths[7], total = 0;
    for (int i = 0; i < 7; ++i) total += widths[i] = textWidth(cr, letters[i], base) - 4;
    double scale = std::min(1.0, 640 / total);
    base.size *= scale;
    total *= scale;
    double x = 360 - total / 2;
    for (int i = 0; i < 7; ++i) {
        double w = widths[i] * scale;
        double cy = 88 + ((i % 2) ? 7 : -5);
        Rgb c = blockColour((i * 2 + 1) % 7);
        TextStyle back = base;
        back.fill = kInk();
        back.outline = kInk();
        back.outlineWidth = 13 * scale;
        back.shadow = {0, 0, 0.1, 0.4};
        back.shadowDy = 8;
        drawText(cr, letters[i], x + w / 2, cy, back);
        TextStyle rim = base;
        rim.fill = hex(0xffffff);
        rim.outline = hex(0xffffff);
        rim.outlineWidth = 6.5 * scale;
        drawText(cr, letters[i], x + w / 2, cy, rim);
        TextStyle face = base;
        face.fill = lighter(c, 0.45);
        face.fillBottom = darker(c, 0.1);
        drawText(cr, letters[i], x + w / 2, cy, face);
        x += w;
    }
    // a ribbon with the tag line
    pillButton(cr, 200, 156, 320, 48, kPink(), "BLOCK PUZZLE", 26);
    return img;
}

// Menu_Button.png: 393 x 1000, 393 x 100 rows at y 0 play, 100 leaderboard, 300 options,
// 500 continue, 600 main menu, 700 replay, 900 adventure. Rows 200, 400 and 800 are not used.
Image artMenuButtons() {
    Image img(393, 1000);
    Pen cr(img);
    struct Row {
        int y;
        const char* text;
        Rgb colour;
    };
    const Row rows[7] = {
        {0, "PLAY", kGreen()},         {100, "LEADERBOARD", kPurple()}, {300, "OPTIONS", kBlue()},
        {500, "CONTINUE", kGreen()},   {600, "MAIN MENU", kOrange()},    {700, "REPLAY", kTeal()},
        {900, "ADVENTURE", kRed()},
    };
    for (const Row& r : rows) pillButton(cr, 8, r.y + 6, 377, 90, r.colour, r.text, 40);
    return img;
}

// MenuButton2.png: 84 x 84, the rate button (a star).
Image artRateButton() {
    Image img(84, 84);
    Pen cr(img);
    cairo_arc(cr, 42, 44, 39, 0, 2 * M_PI);
    setColour(cr, {0, 0, 0, 0.25});
    cairo_fill(cr);
    glossyPanel(cr, 3, 2, 78, 78, 39, kPink());
    goldStar(cr, 42, 43, 24);
    return img;
}

// MoreGame.png: 263 x 84.
Image artMoreGames() {
    Image img(263, 84);
    Pen cr(img);
    pillButton(cr, 3, 2, 257, 80, kPurple(), "MORE GAMES", 32);
    return img;
}

// Box1.png (right) and Box2.png (left): 170 x 110, little piles of blocks in the bottom corners. The
// piles are two blocks high (the lower 72 px): on 3:4 screens the boxes stand at y 230 (picture
// y 175..285) while the rate and more-games buttons above them reach down to y 248.
Image artBox(bool right) {
    Image img(170, 110);
    Pen cr(img);
    const double s = 34;
    struct Cell {
        int c, r, colour;
    };
    const Cell left[] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 1}, {3, 0, 1}, {0, 1, 4}, {3, 1, 1}, {1, 1, 6}, {2, 1, 6}};
    const Cell rightCells[] = {{1, 0, 2}, {2, 0, 2}, {3, 0, 5}, {4, 0, 5}, {2, 1, 2}, {4, 1, 5}, {3, 1, 0}, {1, 1, 0}};
    const Cell* cells = right ? rightCells : left;
    for (int i = 0; i < 8; ++i) bevelBlock(cr, cells[i].c * s + (right ? -4 : 10), 110 - (cells[i].r + 1) * s - 4, s, cells[i].colour);
    return img;
}

// ---------------------------------------------------------------------------------------------
// Mode select and Adventure
// ---------------------------------------------------------------------------------------------

// A small well with a stack and a falling piece, for the mode cards.
static void miniWell(cairo_t* cr, double x, double y, double cell, bool rising) {
    roundRect(cr, x - 6, y - 6, cell * 6 + 12, cell * 5 + 12, 10);
    setColour(cr, hex(0x12163a, 0.85));
    cairo_fill(cr);
    const char* rows[5] = {"..3...", "..33..", "......", "15.062", "140662"};
    const char* risingRows[5] = {"......", ".2....", ".22...", "4.1066", "441 63"};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) {
            char ch = (rising ? risingRows : rows)[r][c];
            if (ch >= '0' && ch <= '6') bevelBlock(cr, x + c * cell, y + r * cell, cell, ch - '0');
        }
}

static void clockIcon(cairo_t* cr, double cx, double cy, double r) {
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    setColour(cr, hex(0xffffff));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, r * 0.16);
    setColour(cr, kInk());
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx, cy - r * 0.62);
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + r * 0.45, cy + r * 0.2);
    cairo_stroke(cr);
}

// The mode cards do not fill their 600 x 600 frames. The game centres the frames, scaled 0.7 to 0.9,
// at places that depend on the screen's shape, next to a back button, a heading and a bottom strip
// that also move; the cards are drawn where every one of those layouts leaves them room (frame
// pixels, y down): Classic in x 140..580, y 75..460 (the heading reaches down to its top, the
// Challenge card and the back button up to its foot on 3:4 screens), Challenge wide and short in
// x 30..580, y 20..265 (the bottom strip of 3:4 screens comes up to its foot, the back button sits
// left of it). Both include the card's drop shadow (8 px).
struct CardBox {
    double x, y, w, h;
};
const CardBox kClassicCard = {140, 75, 440, 377};
const CardBox kChallengeCard = {30, 20, 550, 237};

static void cardBody(cairo_t* cr, const CardBox& c, double fx, double fy, Rgb colour, bool pressed) {
    double x = fx + c.x, y = fy + c.y;
    if (pressed) softShadow(cr, x, y, c.w, c.h, 40, 10, {1, 1, 0.8, 0.9});
    roundRect(cr, x, y + 8, c.w, c.h, 40);
    setColour(cr, {0, 0, 0, 0.3});
    cairo_fill(cr);
    glossyPanel(cr, x, y, c.w, c.h, 40, colour);
}

static void cardCaptions(cairo_t* cr, const char* title, const char* subtitle, double cx, double titleY,
                         double subY, double maxWidth, double titleSize, Rgb colour) {
    TextStyle t = captionStyle(titleSize);
    t.outline = darker(colour, 0.65);
    t.outlineWidth = titleSize * 0.08;
    t = fitted(cr, title, t, maxWidth);
    drawText(cr, title, cx, titleY, t);
    TextStyle sub = captionStyle(28, Face::Condensed);
    sub.outline = darker(colour, 0.65);
    sub.fill = hex(0xfff3a6);
    sub.fillBottom = hex(0xffd34a);
    sub = fitted(cr, subtitle, sub, maxWidth);
    drawText(cr, subtitle, cx, subY, sub);
}

static void classicCard(cairo_t* cr, double fx, double fy, bool pressed) {
    Rgb colour = pressed ? lighter(kBlue(), 0.18) : kBlue();
    const CardBox& c = kClassicCard;
    cardBody(cr, c, fx, fy, colour, pressed);
    double x = fx + c.x, y = fy + c.y;
    miniWell(cr, x + 62, y + 50, 30, false);
    // a falling piece
    for (int i = 0; i < 3; ++i) bevelBlock(cr, x + 290, y + 30 + i * 30, 30, 0);
    bevelBlock(cr, x + 320, y + 90, 30, 0);
    cardCaptions(cr, "CLASSIC", "Play until the well fills", x + c.w / 2, y + 262, y + 322, c.w - 50, 66,
                 colour);
}

static void challengeCard(cairo_t* cr, double fx, double fy, bool pressed) {
    Rgb colour = pressed ? lighter(kOrange(), 0.18) : kOrange();
    const CardBox& c = kChallengeCard;
    cardBody(cr, c, fx, fy, colour, pressed);
    double x = fx + c.x, y = fy + c.y;
    miniWell(cr, x + 40, y + 44, 30, true);
    clockIcon(cr, x + 500, y + 54, 30);
    cardCaptions(cr, "CHALLENGE", "Race the clock, rows rise!", x + 385, y + 128, y + 184, 280, 58, colour);
}

// SelectMode.png: 1200 x 1200: (0,0) classic, (600,0) classic pressed, (0,600) challenge,
// (600,600) challenge pressed, each 600 x 600.
Image artSelectMode() {
    Image img(1200, 1200);
    Pen cr(img);
    classicCard(cr, 0, 0, false);
    classicCard(cr, 600, 0, true);
    challengeCard(cr, 0, 600, false);
    challengeCard(cr, 600, 600, true);
    return img;
}

// WorldButton.png: 393 x 300: rows of 393 x 100, Amateur, Pro, Master, with one to three stars.
Image artWorldButtons() {
    Image img(393, 300);
    Pen cr(img);
    const char* names[3] = {"AMATEUR", "PRO", "MASTER"};
    const Rgb colours[3] = {kGreen(), kBlue(), kRed()};
    for (int i = 0; i < 3; ++i) {
        double y = i * 100;
        pillButton(cr, 8, y + 6, 377, 90, colours[i], "", 10);
        TextStyle t = captionStyle(42);
        t.outline = darker(colours[i], 0.6);
        drawText(cr, names[i], 170, y + 49, t);
        for (int s = 0; s <= i; ++s) goldStar(cr, 318 + (s - i / 2.0) * 28, y + 49, 14);
    }
    return img;
}

// Adventure_LevelButton.png: 230 x 115: (0,0,115,115) an open level, (115,0,115,115) a locked one.
// The game puts the number at (57, 75) and three star marks at y 22 (from the foot).
Image artLevelButton() {
    Image img(230, 115);
    Pen cr(img);
    // The button keeps 6 px clear below (shadow included): on 2:3 screens the back button comes up to
    // 11 points under the last row, on 3:4 screens the total strip to just under its foot.
    for (int locked = 0; locked < 2; ++locked) {
        double x = locked * 115 + 5, y = 4;
        Rgb c = locked ? kSlate() : hex(0xffb81f);
        roundRect(cr, x, y + 3, 105, 102, 22);
        setColour(cr, {0, 0, 0, 0.3});
        cairo_fill(cr);
        glossyPanel(cr, x, y, 105, 102, 22, c);
        // the star tray along the foot
        roundRect(cr, x + 8, 115 - 22 - 15, 89, 30, 14);
        setColour(cr, darker(c, 0.45));
        cairo_fill(cr);
    }
    return img;
}

// Adventure_LevelImage.png: 60 x 90: the lock (0,0,60,60), an empty star (0,60,30,30) and a filled
// star (30,60,30,30).
Image artLevelImage() {
    Image img(60, 90);
    Pen cr(img);
    // lock: shackle and body
    cairo_set_line_width(cr, 8);
    setColour(cr, kInk());
    cairo_arc(cr, 30, 24, 13, M_PI, 2 * M_PI);
    cairo_line_to(cr, 43, 32);
    cairo_move_to(cr, 17, 32);
    cairo_line_to(cr, 17, 24);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 4);
    setColour(cr, hex(0xe8eefc));
    cairo_arc(cr, 30, 24, 13, M_PI, 2 * M_PI);
    cairo_line_to(cr, 43, 32);
    cairo_move_to(cr, 17, 32);
    cairo_line_to(cr, 17, 24);
    cairo_stroke(cr);
    roundRect(cr, 9, 28, 42, 28, 6);
    setColour(cr, kInk());
    cairo_fill(cr);
    roundRect(cr, 12, 31, 36, 22, 4);
    setVGradient(cr, 31, 53, hex(0xfff1a0), hex(0xe0a100));
    cairo_fill(cr);
    cairo_arc(cr, 30, 40, 4, 0, 2 * M_PI);
    setColour(cr, kInk());
    cairo_fill(cr);
    cairo_rectangle(cr, 28.5, 40, 3, 8);
    cairo_fill(cr);
    // stars
    starPath(cr, 15, 76, 12, 5.6);
    setColour(cr, darker(kSlate(), 0.55));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.6);
    setColour(cr, hex(0xffffff, 0.6));
    cairo_stroke(cr);
    goldStar(cr, 45, 76, 12.5);
    return img;
}

// Adventure_LeveNumbers.png: 500 x 50, the digits 0..9 in 50 x 50 cells.
Image artLevelNumbers() {
    Image img(500, 50);
    Pen cr(img);
    for (int d = 0; d < 10; ++d) {
        TextStyle s = captionStyle(42);
        s.outline = hex(0x7a3c00);
        s.outlineWidth = 3.5;
        std::string t(1, (char)('0' + d));
        drawText(cr, t, 25 + 50 * d, 25, s);
    }
    return img;
}

// GameOverStar.png: 300 x 150: a gold star (0,0,150,150) and its empty hole (150,0,150,150).
Image artGameOverStar() {
    Image img(300, 150);
    Pen cr(img);
    goldStar(cr, 75, 79, 66);
    starPath(cr, 225, 79, 62, 29);
    setColour(cr, hex(0x0a0d28));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 4);
    setColour(cr, hex(0x3d5bb5));
    cairo_stroke(cr);
    return img;
}

// icon.png: 256 x 256, the desktop icon: a well with a pile and a piece about to land.
Image artIcon() {
    Image img(256, 256);
    Pen cr(img);
    roundRect(cr, 8, 8, 240, 240, 52);
    setVGradient(cr, 8, 248, hex(0x3aa0f0), hex(0x6a3fc8));
    cairo_fill(cr);
    roundRect(cr, 8, 8, 240, 240, 52);
    cairo_set_line_width(cr, 6);
    setColour(cr, hex(0xffffff, 0.85));
    cairo_stroke(cr);
    const double s = 44;
    const double ox = 128 - 2 * s, base = 216;
    // pile (column, row, colour), leaving the gap the piece will fill
    const int pile[][3] = {{0, 0, 4}, {1, 0, 4}, {3, 0, 2}, {0, 1, 4}, {3, 1, 2}, {3, 2, 2}};
    for (const auto& c : pile) bevelBlock(cr, ox + c[0] * s, base - (c[1] + 1) * s, s, c[2]);
    // an orange piece falling into the gap
    const int piece[][2] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}};
    for (const auto& c : piece) bevelBlock(cr, ox + c[0] * s, 22 + (2 - c[1]) * s, s, 1);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColour(cr, {1, 1, 1, 0.75});
    for (int i = 0; i < 2; ++i) {
        double x = ox + 16 + i * 14;
        cairo_move_to(cr, x, 44 + i * 12);
        cairo_line_to(cr, x, 96 + i * 12);
    }
    cairo_stroke(cr);
    return img;
}

}  // namespace assetgen
