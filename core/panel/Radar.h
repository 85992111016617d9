#pragma once
// Radar speed field: an 8-byte code inside a line text (0xA7 'O' 'R', a flags
// byte, 4 characters) that the controller fills with the measured speed.
#include <string>

#include "LineFields.h"

// Decimal, unit, alignment and text of f to the 8-byte code.
std::string EncodeRadarField(const LineField& f);
// Reads decimal, unit, alignment and text from a code (missing bytes count as 0).
void DecodeRadarField(const std::string& code, LineField& f);
// The 8 characters the previews show in place of the field.
std::string RadarSampleText(const LineField& f);
