/*
 * Converts between the page's wall setup and the controller's DisplayConfiguration record.
 * ConfigurationOf packs the page's displays row by row into record slots. ApplyConfiguration
 * unpacks a record into a page whose size the spinners, set through SpinnerValueFor, already
 * fixed, and it collects the displays that did not fit. ConfigurationLeftOutText turns that result
 * into the operator's message, so it must run after the apply.
 */
#include "WallSetup.h"

#include <algorithm>

DisplayConfiguration ConfigurationOf(const WallSetup& page) {
    DisplayConfiguration c;
    c.Across = page.Across;
    c.Down = page.Down;
    c.Vertical = page.VerticalMode ? 1 : 0;
    c.Cp540Unit = page.Cp540Unit;
    // k counts only the displays written, so it matches y * Across + x until a row is cut by
    // LineAddressColumns.
    int k = 0;
    for (int y = 0; y < page.Down && y < LineAddressRows; ++y)
        for (int x = 0; x < page.Across && x < LineAddressColumns && k < MaxConfiguredDisplays; ++x, ++k) {
            c.Height[k] = page.LineAddresses.HeightMode[x][y];
            for (int l = 0; l < LineSlots; ++l) c.Address[l][k] = page.LineAddresses.Address[x][y][l];
            // The CP540 table is read only inside MaxAcross x MaxDown; a display outside it counts
            // as not showing CP540.
            const bool cp540 = x < MaxAcross && y < MaxDown && page.Cp540DisplayTable[x][y][0] != 0;
            c.ShowsCp540[k] = cp540 ? 1 : 0;
            c.Cp540Height[k] = page.Cp540Height;
        }
    // For unused slots only these two fields are set.
    for (; k < MaxConfiguredDisplays; ++k) {
        c.ShowsCp540[k] = 0;
        c.Cp540Height[k] = 1;
    }
    for (int j = 0; j < 3; ++j) c.Brightness[j] = page.Brightness[j];
    return c;
}

int SpinnerValueFor(int recordValue, int current, int maximum) {
    // A record value of 0 keeps the spinner's current value; 9 with maximum 6 gives 6.
    if (recordValue < 1) return current;
    return std::min(recordValue, maximum);
}

ConfigurationApplied ApplyConfiguration(const DisplayConfiguration& r, WallSetup& page) {
    ConfigurationApplied result;
    page.VerticalMode = r.Vertical != 0;
    page.Cp540Unit = r.Cp540Unit >= 0 && r.Cp540Unit <= 3 ? r.Cp540Unit : 0;
    page.Cp540Height = r.Cp540Height[0] == 2 ? 2 : 1;
    for (int j = 0; j < 3; ++j) page.Brightness[j] = r.Brightness[j];
    for (int y = 0; y < r.Down; ++y)
        for (int x = 0; x < r.Across; ++x) {
            // k uses the record's width: with a record 4 across and a page 3 across, record
            // display (3,0) at k 3 is left out, and k 4 lands on page (0,1).
            const int k = y * r.Across + x;
            const bool onPage = x < page.Across && y < page.Down && x < MaxAcross && y < MaxDown;
            if (!onPage || k >= MaxConfiguredDisplays) {
                result.leftOut.push_back({x, y});
                continue;
            }
            page.LineAddresses.HeightMode[x][y] = r.Height[k] == 2 ? 2 : 1;
            for (int l = 0; l < LineSlots; ++l) {
                const int a = r.Address[l][k];
                // Only addresses above MaxLineAddress become -1; every other value passes as it
                // stands.
                page.LineAddresses.Address[x][y][l] = a <= MaxLineAddress ? a : -1;
            }
            // Only slot 0 is written, the slot ConfigurationOf reads.
            page.Cp540DisplayTable[x][y][0] = r.ShowsCp540[k] ? 1 : 0;
        }
    // Equal sizes are required too, so a record smaller than the page is incomplete even though
    // nothing was left out.
    result.complete = result.leftOut.empty() && r.Across == page.Across && r.Down == page.Down;
    return result;
}

std::string ConfigurationLeftOutText(const DisplayConfiguration& r, const WallSetup& page,
                                     const ConfigurationApplied& applied) {
    if (applied.complete) return "";
    const std::string size = std::to_string(r.Across) + " x " + std::to_string(r.Down);
    const std::string pageSize = std::to_string(page.Across) + " x " + std::to_string(page.Down);
    // With a size below 1 the apply loops never ran.
    if (r.Across < 1 || r.Down < 1)
        return "The display's configuration has " + size + " displays: no display of it was applied.";
    std::string text = "The display's configuration has " + size + " displays; this page holds " + pageSize + ".";
    if (!applied.leftOut.empty()) {
        // A garbled record can name thousands: the first ones say enough.
        constexpr size_t shown = 16;
        text += "\r\nDisplays not applied (column/row):";
        for (size_t i = 0; i < applied.leftOut.size() && i < shown; ++i)
            text += (i ? ", " : " ") + std::to_string(applied.leftOut[i].first + 1) + "/" +
                    std::to_string(applied.leftOut[i].second + 1);
        // Beyond 16 entries the list ends with "...".
        if (applied.leftOut.size() > shown) text += ", ...";
    }
    return text;
}
