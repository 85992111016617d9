#pragma once
// The wall set-up of the "Line conf." page and the controller's configuration
// record: the page's record, the spinner values a read record asks for and how
// far a read record can be applied to the page.
#include <string>
#include <utility>
#include <vector>

#include "Configuration.h"
#include "WallConfigFile.h"

// What the page holds is exactly what its file holds.
using WallSetup = WallConfigFile;

// The record of the page: displays k = y * across + x (row outer), the others with
// height mode 1 and no addresses; CP540 flag from slot 0 of each display, one CP540
// height (the page's) for every display of the wall, 1 for the rest.
DisplayConfiguration ConfigurationOf(const WallSetup& page);

// The value a wall-size spinner takes from a read record: the record's value when it
// lies in 1..maximum, the maximum when it is above, the spinner's own value when below 1.
int SpinnerValueFor(int recordValue, int current, int maximum);

// A display of the wall, column x and row y counted from 0.
using WallDisplay = std::pair<int, int>;

struct ConfigurationApplied {
    // The record's displays that the page could not take, row by row.
    std::vector<WallDisplay> leftOut;
    // The page now shows the whole record and nothing else.
    bool complete = false;
};

// Applies a read record to the page, whose size (page.Across x page.Down) the spinners
// have already set: every page display that the record describes takes the record's
// display of the same column and row (k = y * record across + x), height mode 2 else
// 1, addresses above 40 become -1; the vertical mode, CP540 unit (0..3 else 0) and
// height (1..2 else 1, from display 0) and the brightness levels are taken as well.
// Page displays the record does not describe keep what they had.
ConfigurationApplied ApplyConfiguration(const DisplayConfiguration& record, WallSetup& page);

// The operator's message when a read record did not fit ("" when it was complete).
std::string ConfigurationLeftOutText(const DisplayConfiguration& record, const WallSetup& page,
                                     const ConfigurationApplied& applied);
