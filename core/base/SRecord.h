#pragma once
// Motorola S-record firmware files turned into memory images: byte i of the
// image is the byte of address window start + i, unfilled addresses are 0xFF.
#include <cstddef>
#include <cstdint>

class TMemoryStream;

// S1 and S3 records with their sums tested; the stream is replaced by the image
// (also on failure: then it holds what was built up to the bad record). False when
// the text does not start with 'S', a record is malformed or truncated, or a sum is wrong.
// Records below the window start are skipped; one at or above the window end ends
// the conversion (true).
bool SRecordsToImage(TMemoryStream& stream, uint32_t windowStart, uint32_t windowEnd);

// S1 records only, sums not tested, into dest (emptied first, position 0 at the end).
// False when the text does not start with 'S' or a record is cut short or not hex;
// dest keeps what was built before it.
bool S1RecordsToImage(TMemoryStream& source, TMemoryStream& dest, uint32_t windowStart, uint32_t windowEnd);

// Whether the n bytes occur anywhere in the stream (compared as C strings of at
// most n characters: a zero byte in the pattern ends the comparison).
bool StreamContainsBytes(TMemoryStream& stream, const uint8_t* bytes, int n);
