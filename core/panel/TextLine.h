#pragma once
// Text-line frames: one line of text for the controller, routed by its line
// code, with no address, no check byte and no reply.
#include <cstdint>
#include <string>

// Line codes that are commands of the controller rather than lines of the wall.
constexpr int BrightnessLineCode = 96;    // the text is the brightness or scrolling speed
constexpr int StopScrollLineCode = 144;   // stops the scrolling row
constexpr int ClearDisplayLineCode = 160;  // clears the wall (short form, never blinking)

// Writes the frame into buffer (room for text length + 5 and at least 14 bytes)
// and returns its length. Short form below 128 and for 160, long form 128..255.
int FormatTextLineFrame(uint8_t* buffer, const std::string& text, bool blink, int digit1, int digit2,
                        int lineCode);
// The same frame as a byte string.
std::string TextLineFrameBytes(const std::string& text, bool blink, int digit1, int digit2, int lineCode);
