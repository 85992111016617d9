#pragma once
// The identification record of an installation, for the identification and upgrade tests.
#include <string>

#include "SystemIdentity.h"

// powers power units and displays displays of boards LED boards each, at these versions.
inline TSistema Installation(int powers, int displays, int boards, const std::string& power = "V1.09",
                             const std::string& cpu = "V1.14", const std::string& led = "V2.05") {
    TSistema s;
    for (int i = 0; i < powers; ++i) s.PowerVersions[i] = power;
    for (int d = 0; d < displays; ++d) {
        s.CpuVersions[d] = cpu;
        for (int b = 0; b < boards; ++b) s.BoardVersions[d][b] = led;
    }
    CountUnits(s);
    return s;
}
