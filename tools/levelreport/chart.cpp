// Draws the level report chart: for each world a row of twenty bars (wins out of the seeds)
// and a dot per level for the median margin, written as a PNG with Cairo.
//
//   levelchart DATA.tsv OUT.png
//
// DATA.tsv: one line per level, "world level wins seeds margin", margin a fraction (may be
// negative; drawn clipped to -1..3).
#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reads all level records into one vector, then paints three stacked panels on a single Cairo
// image and saves it. main paints the white background, heading and legend first, then calls panel
// once per world with the same full vector; panel picks out its own rows. Cairo's y grows
// downwards, so heights are subtracted from a panel's bottom edge. Colour and line width are state
// on the shared context, set again before what they affect.
struct Level {
    int world = 0, level = 0, wins = 0, seeds = 0;
    double margin = 0;
};

constexpr int kWidth = 1200, kPanelHeight = 300, kTop = 70, kLeft = 90, kRight = 90;
constexpr double kMarginLow = -1, kMarginHigh = 3;
const char* const kWorldNames[3] = {"Amateur", "Pro", "Master"};

// y is the baseline. Centring also subtracts x_bearing, because the ink may not start at the
// origin; uncentred text starts at x itself.
void text(cairo_t* cr, double x, double y, const std::string& s, double size, bool centred = false,
          bool bold = false) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, centred ? x - e.width / 2 - e.x_bearing : x, y);
    cairo_show_text(cr, s.c_str());
}

// world must be 1..3, as it indexes kWorldNames. top is the upper edge of the plot, not of the
// panel: the heading sits above it, and the 90 pixels taken off the height leave room for that and
// the level numbers. The plot is 210 high and each of the 20 slots is 51 wide.
void panel(cairo_t* cr, int world, const std::vector<Level>& levels, double top) {
    const double height = kPanelHeight - 90, plotW = kWidth - kLeft - kRight;
    const double bottom = top + height, slot = plotW / 20;
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.2);
    text(cr, kLeft, top - 14, std::string("World ") + std::to_string(world) + ": " + kWorldNames[world - 1], 20,
         false, true);

    // Grid: wins axis on the left (0..100 %), margin axis on the right.
    cairo_set_line_width(cr, 1);
    for (int i = 0; i <= 4; ++i) {
        const double y = bottom - height * i / 4;
        cairo_set_source_rgb(cr, 0.88, 0.88, 0.9);
        cairo_move_to(cr, kLeft, y);
        cairo_line_to(cr, kLeft + plotW, y);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.35);
        text(cr, kLeft - 48, y + 5, std::to_string(25 * i) + "%", 13);
        // Both axes share the five grid lines: i = 1 reads 25% on the left and +0% on the right.
        const double m = kMarginLow + (kMarginHigh - kMarginLow) * i / 4;
        char label[16];
        std::snprintf(label, sizeof label, "%+.0f%%", m * 100);
        text(cr, kLeft + plotW + 8, y + 5, label, 13);
    }
    // The bar: half of the seeds, and ninety per cent for the first five levels.
    cairo_set_source_rgb(cr, 0.85, 0.3, 0.25);
    cairo_set_line_width(cr, 1.5);
    const double half = bottom - height * 0.5, ninety = bottom - height * 0.9;
    cairo_move_to(cr, kLeft, half);
    cairo_line_to(cr, kLeft + plotW, half);
    cairo_move_to(cr, kLeft, ninety);
    cairo_line_to(cr, kLeft + slot * 5, ninety);
    cairo_stroke(cr);

    std::vector<std::pair<double, double>> dots;
    for (const Level& l : levels) {
        // The seeds check also guards the division below.
        if (l.world != world || l.level < 1 || l.level > 20 || l.seeds <= 0) continue;
        const double x = kLeft + slot * (l.level - 1);
        const double rate = double(l.wins) / l.seeds;
        const double barH = height * rate;
        // Uses the same limits as the red lines, and reaching one exactly counts: with 20 seeds,
        // level 5 needs 18 wins and level 6 needs 10.
        if (rate >= (l.level <= 5 ? 0.9 : 0.5)) cairo_set_source_rgb(cr, 0.25, 0.55, 0.85);
        else cairo_set_source_rgb(cr, 0.95, 0.6, 0.2);
        cairo_rectangle(cr, x + slot * 0.15, bottom - barH, slot * 0.7, barH);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.15, 0.15, 0.2);
        text(cr, x + slot / 2, bottom + 18, std::to_string(l.level), 13, true);
        text(cr, x + slot / 2, bottom - barH - 5, std::to_string(l.wins), 11, true);
        double m = l.margin;
        if (m < kMarginLow) m = kMarginLow;
        if (m > kMarginHigh) m = kMarginHigh;
        // A margin of 0 lands a quarter of the way up, 52.5 pixels above the bottom. Dots keep
        // input order, so the joining line runs left to right only if a world's rows are sorted by
        // level.
        dots.emplace_back(x + slot / 2, bottom - height * (m - kMarginLow) / (kMarginHigh - kMarginLow));
    }
    cairo_set_source_rgb(cr, 0.1, 0.6, 0.3);
    cairo_set_line_width(cr, 2);
    for (size_t i = 0; i < dots.size(); ++i) {
        if (i == 0) cairo_move_to(cr, dots[i].first, dots[i].second);
        else cairo_line_to(cr, dots[i].first, dots[i].second);
    }
    // Stroking clears the path, so the first arc below is not joined to the line; each fill does
    // the same for the next arc.
    cairo_stroke(cr);
    for (const auto& d : dots) {
        cairo_arc(cr, d.first, d.second, 4.5, 0, 6.2832);
        cairo_fill(cr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: levelchart DATA.tsv OUT.png\n");
        return 2;
    }
    FILE* in = std::fopen(argv[1], "r");
    if (!in) {
        std::fprintf(stderr, "levelchart: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<Level> levels;
    Level l;
    // Reading ends at the first record that does not give five numbers, keeping those before it.
    // Any whitespace separates fields.
    while (std::fscanf(in, "%d %d %d %d %lf", &l.world, &l.level, &l.wins, &l.seeds, &l.margin) == 5)
        levels.push_back(l);
    std::fclose(in);

    const int height = kTop + 3 * kPanelHeight + 10;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.15);
    text(cr, kWidth / 2.0, 32, "Adventure levels played by the autoplayer", 24, true, true);
    cairo_set_source_rgb(cr, 0.25, 0.55, 0.85);
    cairo_rectangle(cr, kLeft, 44, 14, 14);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.25);
    text(cr, kLeft + 20, 56, "wins of the seeds (left axis; orange = under the bar, red lines = the bar)", 13);
    cairo_set_source_rgb(cr, 0.1, 0.6, 0.3);
    cairo_arc(cr, kLeft + 640, 51, 5, 0, 6.2832);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.25);
    text(cr, kLeft + 652, 56, "median margin (right axis)", 13);
    for (int w = 1; w <= 3; ++w) panel(cr, w, levels, kTop + 40 + (w - 1) * kPanelHeight);

    cairo_destroy(cr);
    // main still holds its own reference to the surface after the context is gone. A surface that
    // could not be created is also reported here, through the status.
    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[2]);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "levelchart: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
