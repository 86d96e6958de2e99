// ContactSheet: every picture of the store on one page, each over a checkerboard (to show its
// transparency) with its name and pixel size.
#include "ContactSheet.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "AssetTable.h"
#include "Paint.h"

namespace assetgen {

namespace {

// A 240 x 260 cell holds a 224 x 200 thumbnail area with 8 px free at its left, right and top,
// which leaves 52 px underneath for the two captions, drawn 18 and 38 px below the area.
constexpr int kColumns = 8;
constexpr int kCellW = 240, kCellH = 260;
constexpr int kThumbW = 224, kThumbH = 200;

void checkerboard(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    // Squares start at the area's own corner; the clip cuts off those that overrun its right and
    // bottom edges.
    for (int j = 0; j * 12 < h; ++j)
        for (int i = 0; i * 12 < w; ++i) {
            cairo_rectangle(cr, x + i * 12, y + j * 12, 12, 12);
            bool dark = (i + j) % 2;
            cairo_set_source_rgb(cr, dark ? 0.55 : 0.72, dark ? 0.55 : 0.72, dark ? 0.58 : 0.75);
            cairo_fill(cr);
        }
    cairo_restore(cr);
}

}  // namespace

bool writeContactSheet(const std::string& path) {
    std::vector<const AssetEntry*> pictures;
    for (const auto& e : assetTable())
        if (e.draw) pictures.push_back(&e);
    // Rounds up so that a part-filled last row gets its space: 17 pictures give (17 + 7) / 8 = 3
    // rows.
    int rows = ((int)pictures.size() + kColumns - 1) / kColumns;
    Image sheet(kColumns * kCellW, rows * kCellH);
    Pen cr(sheet);
    cairo_set_source_rgb(cr, 0.13, 0.14, 0.18);
    cairo_paint(cr);
    for (size_t i = 0; i < pictures.size(); ++i) {
        double cx = (i % kColumns) * kCellW + (kCellW - kThumbW) / 2.0;
        double cy = (i / kColumns) * kCellH + 8;
        Image img = pictures[i]->draw();
        // The tighter side decides: 720 x 1280 gives min(0.311, 0.156), so it is shown about 112 x
        // 200.
        double scale = std::min((double)kThumbW / img.width(), (double)kThumbH / img.height());
        if (scale > 1) scale = std::min(scale, 8.0);  // small pictures are shown enlarged
        double w = img.width() * scale, h = img.height() * scale;
        // thin slices meant to be stretched are shown stretched to the thumbnail's width
        double sx = scale, sy = scale;
        // Here the proportions are given up: a 2 x 100 slice gets sx 112 and sy 2 and fills 224 x
        // 200.
        if (img.width() <= 2 && img.height() > 2) {
            sx = kThumbW / (double)img.width();
            sy = std::min((double)kThumbH / img.height(), 8.0);
            w = kThumbW;
            h = img.height() * sy;
        }
        double ox = cx + (kThumbW - w) / 2, oy = cy + (kThumbH - h) / 2;
        checkerboard(cr, ox, oy, w, h);
        cairo_save(cr);
        cairo_translate(cr, ox, oy);
        cairo_scale(cr, sx, sy);
        cairo_set_source_surface(cr, img.surface(), 0, 0);
        // The filter belongs to the current source pattern, so it has to be set after the source
        // surface and again for each picture. Nearest keeps enlarged pixels sharp.
        if (sx > 2 || sy > 2) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        TextStyle s;
        s.face = Face::Condensed;
        s.size = 17;
        s.fill = {1, 1, 1, 1};
        std::string name = pictures[i]->name;
        drawText(cr, name, cx + kThumbW / 2.0, cy + kThumbH + 18, fitted(cr, name, s, kCellW - 6));
        char size[32];
        std::snprintf(size, sizeof size, "%d x %d", img.width(), img.height());
        s.fill = {0.7, 0.85, 1, 1};
        s.size = 15;
        drawText(cr, size, cx + kThumbW / 2.0, cy + kThumbH + 38, s);
    }
    return writeFile(path, encodePng(sheet));
}

}  // namespace assetgen
