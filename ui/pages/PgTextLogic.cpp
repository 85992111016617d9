/*
 * Chooses the dot geometry of the page's LED previews: the vertical memos fall back to dot size 1
 * when three no longer fit, and the scrolling row takes the largest size that fits.
 */
#include "PgTextLogic.h"

#include <algorithm>

wall::DotGeometry MemoDotGeometry(int room) {
    const wall::DotGeometry large{2, 1, 1, 1};
    if (3 * (wall::MatrixSize(large, 1, 8).height + 4) > room) return {1, 1, 1, 1};
    return large;
}

ScrollRowDots ScrollRowPreviewDots(int across, int height, wall::Size editor) {
    ScrollRowDots dots;
    // E.g. across 3 at height 2: 3 * 16 / 2 = 24 columns.
    dots.columns = across * 16 / height;
    const int rowHeight = height * editor.height;
    const int perChar = (across * 2 * editor.width) / dots.columns;
    for (int size = 12; size >= 1; --size) {
        const int spacing = std::max(1, size / 3);
        const wall::DotGeometry g{size, spacing, spacing + 1, spacing};
        const wall::Size cell = wall::MatrixSize(g, 1, 1);
        if (cell.width + g.charSpacing <= perChar && cell.height <= rowHeight) {
            dots.geometry = g;
            break;
        }
    }
    return dots;
}
