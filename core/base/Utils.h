#pragma once
// The utility library: check bytes, byte packing, loader digits, fixed-width
// texts, numeric checks and token search. Texts are Windows-1252 byte strings.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

class TMemoryStream;

// ---- Check bytes and byte packing ----
void IntToBytesBE(uint32_t value, uint8_t* dest, int n);
uint32_t BytesToIntBE(const uint8_t* src, int n);
uint8_t XorChecksum(const uint8_t* buffer, int start, int count);
void SumChecksum(uint8_t& dest, const uint8_t* buffer, int count);
uint8_t SumChecksum(const uint8_t* buffer, int count);
// Sum of the stream's bytes from 0 while below size and limit; stream left where it stopped.
void StreamSum16(uint8_t* dest2, TMemoryStream& stream, size_t limit);
void StreamSum32(uint8_t* dest4, TMemoryStream& stream);
int NibbleValue(char c);
void IntToNibbleText(uint8_t* dest, int n, uint32_t value);
void BytesToNibbleText(uint8_t* dest, const uint8_t* src, int start, int count);

// ---- Checks and key filters ----
bool IsDigits(const std::string& text);
bool IsSignedNumber(const std::string& text);
bool IsNumericKey(int ch);

// ---- Numbers and digits ----
std::string IntToZeroPadded(long long value, int width);
std::string DigitToBase36Text(int value);
int Base36DigitValue(char c);
long long FirstNumberIn(const std::string& text);
// The value of a text that is all decimal digits (IsDigits) and at most max; fallback otherwise.
int32_t DigitsValue(const std::string& text, int32_t fallback, int32_t max = INT32_MAX);
double TextToFloat(const std::string& text);
// Versions are written with two decimals: they compare in whole hundredths, so the
// double read from "V1.09" and the float 1.09f kept for a firmware are the same
// version. Negative, 0 or positive as a is below, equal to or above b.
int CompareVersions(double a, double b);

// ---- Fields and tokens (positions from 0) ----
std::string FieldByChar(const std::string& text, int n, char delimiter);
std::string FieldByText(const std::string& text, int n, const std::string& delimiter);
int CountText(const std::string& text, const std::string& s);
bool SameBytes(const void* a, const void* b, int n);
std::string TextAfterKey(const std::string& text, const std::string& key);
std::string TextAfterNthChar(const std::string& text, int n, char c);
std::string TextBetween(const std::string& text, const std::string& startToken, const std::string& endToken);
std::string TextAfter(const std::string& text, const std::string& token);
std::string TextAfterToken(const std::string& text, int n, const std::string& token);
bool CopyAfterToken(char* dest, const std::string& text, int n, const std::string& token);
bool ContainsText(const std::string& s, const std::string& text);
bool HasText(const std::string& text, const std::string& s);
void ReplaceChar(std::string& text, char from, char to);

// ---- Layout ----
std::string PadText(const std::string& text, int width, int mode);
std::string OverwriteText(const std::string& base, const std::string& s, int position, int n);
// folder ends with a separator (or is empty); returns the file name only, "" when all are taken.
std::string NextFreeFileName(const std::string& path, int firstNumber, const std::string& folder);

std::string Trim(const std::string& text);
// Blanks and control characters off the end only.
std::string TrimRight(const std::string& text);
std::string UpperCase(const std::string& text);
// Windows-1252 letters to lower case (ASCII, the accented Latin letters and the
// four beyond them; the sharp s and micro sign have no other case): the one rule by
// which names, masks and keys compare without regard to letter case.
char FoldCase(char c);
std::string FoldCase(const std::string& text);
