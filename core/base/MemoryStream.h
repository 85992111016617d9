#pragma once
// A growable byte stream with a position, as the transfers and the compiler use it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    size_t Size() const { return data_.size(); }
    size_t Position() const { return pos_; }
    void SetPosition(size_t pos) { pos_ = pos; }
    void SetSize(size_t size) {
        data_.resize(size);
        if (pos_ > size) pos_ = size;
    }
    void Clear() {
        data_.clear();
        pos_ = 0;
    }
    // Room for size bytes without reallocating as the stream grows to it.
    void Reserve(size_t size) { data_.reserve(size); }

    // Reads up to count bytes at the position; returns how many were read.
    size_t Read(void* dest, size_t count);
    // Writes at the position, growing the stream as needed.
    void Write(const void* src, size_t count);
    void WriteByte(uint8_t b) { Write(&b, 1); }

    // Whole-file I/O; false when the file cannot be read or written (a failed save
    // leaves the old file as it was). Load leaves position 0.
    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path) const;

    const std::vector<uint8_t>& Bytes() const { return data_; }
    std::vector<uint8_t>& Bytes() { return data_; }
    const uint8_t* Memory() const { return data_.data(); }

private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
};
