#pragma once
// The alternative project store lives here; nothing in the program calls it.
