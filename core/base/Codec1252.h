#pragma once
// Windows-1252 <-> Unicode. The system's texts are 1252 byte strings; the UI and
// the file system speak UTF-8 / UTF-16. One table, the same mapping Windows uses
// (the five bytes 1252 leaves undefined map to the C1 controls U+0081, U+008D,
// U+008F, U+0090, U+009D), so every byte survives a round trip.
#include <cstdint>
#include <string>

// Unicode code point of a 1252 byte.
char32_t Cp1252ToUnicode(uint8_t byte);
// The 1252 byte for a code point, -1 when 1252 cannot hold it.
int UnicodeToCp1252(char32_t code);
// Whether 1252 can hold the code point (the UI refuses other characters at the keyboard).
bool CanEncode1252(char32_t code);

std::string Cp1252ToUtf8(const std::string& bytes);
std::u16string Cp1252ToUtf16(const std::string& bytes);
// Characters 1252 cannot hold, and malformed UTF-8 / lone surrogates, become '?';
// *ok (when given) tells whether everything was encoded exactly.
std::string Utf8ToCp1252(const std::string& utf8, bool* ok = nullptr);
std::string Utf16ToCp1252(const std::u16string& utf16, bool* ok = nullptr);
