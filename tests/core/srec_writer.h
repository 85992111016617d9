#pragma once
// A small S-record writer for firmware fixtures: S1 records below 0x10000, S3
// above (or always S3), 16 data bytes a line, CR LF, an S9/S7 end record.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

inline std::string SRecordLine(char type, uint32_t address, const uint8_t* data, size_t n) {
    const int addressBytes = type == '1' || type == '9' ? 2 : 4;
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(addressBytes + n + 1));
    for (int i = addressBytes - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), data, data + n);
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    bytes.push_back(static_cast<uint8_t>(~sum & 0xFF));
    std::string line = "S";
    line += type;
    char hex[3];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line + "\r\n";
}

// regions: start address -> bytes.
inline std::string WriteSRecords(const std::map<uint32_t, std::vector<uint8_t>>& regions, bool forceS3 = false) {
    std::string text = "S00600004844521B\r\n";  // header record "HDR"
    bool any3 = forceS3;
    for (const auto& [start, bytes] : regions) {
        for (size_t i = 0; i < bytes.size(); i += 16) {
            const size_t n = std::min<size_t>(16, bytes.size() - i);
            const uint32_t a = start + static_cast<uint32_t>(i);
            const bool s3 = forceS3 || a + n > 0x10000;
            any3 = any3 || s3;
            text += SRecordLine(s3 ? '3' : '1', a, bytes.data() + i, n);
        }
    }
    return text + SRecordLine(any3 ? '7' : '9', 0, nullptr, 0);
}
