// Art: every picture of the store. Sizes follow the screen layouts of the game (noted at each
// function); the drawings share one palette and the helpers of Paint.h.
#pragma once

#include "Paint.h"

namespace assetgen {

// ---- palette ----
inline Rgb kNavy() { return hex(0x161b45); }
inline Rgb kInk() { return hex(0x14193d); }
inline Rgb kRim() { return hex(0x9fe8ff); }
inline Rgb kGreen() { return hex(0x2ec95c); }
inline Rgb kBlue() { return hex(0x2f7bf0); }
inline Rgb kPurple() { return hex(0x9b51e0); }
inline Rgb kOrange() { return hex(0xff9500); }
inline Rgb kRed() { return hex(0xf2384a); }
inline Rgb kPink() { return hex(0xff4fa0); }
inline Rgb kTeal() { return hex(0x1fc2c9); }
inline Rgb kSlate() { return hex(0x6b7aa6); }

// White caps with a navy outline and a soft drop: the style of every caption.
TextStyle captionStyle(double size, Face face = Face::Bold);
// The 600 x 760 board of a full popup (options, records): its drop, the card and the gold
// heading along its top.
void popupBoard(cairo_t* cr, const char* heading);
// A glossy pill button with a centred caption.
void pillButton(cairo_t* cr, double x, double y, double w, double h, Rgb colour, const std::string& text,
                double textSize);

// The glyphs of the play buttons, drawn centred at (cx, cy) in a box of the given size.
enum class Glyph { Left, Right, Rotate, Down, Drop };
void drawGlyph(cairo_t* cr, Glyph glyph, double cx, double cy, double size, Rgb colour);
// A round play button with its glyph.
void roundButton(cairo_t* cr, double cx, double cy, double radius, Glyph glyph);

// ---- play screen (ArtPlay.cpp) ----
Image artBrick(int colourIndex);
Image artPreview(int pieceType);
Image artBoard();
Image artSquare1();
// A caption picture; the text is fitted into inkWidth (the width less a margin when 0) and placed
// by align: 0 from the left margin, 0.5 centred, 1 against the right margin.
Image artLabel(const char* text, int width, int height, double inkWidth = 0, double align = 0.5);
Image artScoreBar();
Image artScoreColumn();
Image artScoreColumnCap(bool top);
Image artScoreIn();
Image artStar(bool gold);
Image artNextIn();
Image artButtons();
Image artTimeBar();
Image artTimeBarIn();
Image artTimeCap(bool right);
Image artTimeLine();
Image artGlowDot(int size);
Image artBottomBoard();
Image artMoveUpLine();
Image artDot();
Image artLevelLine();
Image artLevelLineGlow();
Image artScoreNumber();
Image artBonusNumber();
Image artSpeedIncrease();
Image artWhiteStroke();
Image artMotionMove();
Image artReady();
Image artGo();
Image artTopTab(const char* text, bool help);
Image artMissionBoard();
Image artSlice(int height, double alpha);

// ---- hints and face parts (ArtHints.cpp) ----
Image artHint(int n);
Image artEye(int n);
Image artEyeIn();
Image artMouth(int n);

// ---- screens (ArtScreens.cpp) ----
Image artBackground();
Image artBackgroundBlack();
Image artTitle();
Image artMenuButtons();
Image artRateButton();
Image artMoreGames();
Image artBox(bool right);
Image artHeading(const char* title, const char* subtitle, int height, Rgb accent);
Image artSelectMode();
Image artWorldButtons();
Image artLevelButton();
Image artLevelImage();
Image artLevelNumbers();
Image artGameOverStar();
Image artIcon();

// ---- popups (ArtPopups.cpp) ----
Image artResultLabel(bool won);
Image artGameOverButtons();
Image artOptionBoard();
Image artRecordsBoard();                           // ArtRecords.cpp
Image artOptionCheckBox();
Image artOptionChoose();
Image artCloseButton();
Image artRestoreButton();
Image artExitLabel();
Image artRateLabel();
Image artTwoButtons(const char* left, Rgb leftColour, const char* right, Rgb rightColour);
Image artTut();

}  // namespace assetgen
