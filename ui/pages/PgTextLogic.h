#pragma once
// Rules of the "Text" page that need no widget: the dots of its LED previews.
#include "WallLayout.h"

// The vertical-mode memos (one column of 8 characters): dot size 2 while three memos
// stand one under another in room pixels, else 1.
wall::DotGeometry MemoDotGeometry(int room);

// The scrolling row's preview over a row of across displays whose editors are editor
// pixels each, at height 1 or 2: 16 characters a display at height 1, 8 at height 2, with
// the largest dots (size 12 down to 1, spacings a third of it and at least 1) that let each
// character and its spacing fit its share of the row's width and the characters its height.
struct ScrollRowDots {
    wall::DotGeometry geometry{1, 1, 1, 1};  // also when no dot size fits
    int columns = 16;
    bool operator==(const ScrollRowDots&) const = default;
};
ScrollRowDots ScrollRowPreviewDots(int across, int height, wall::Size editor);
