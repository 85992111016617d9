/*
 * Holds bytes in data_ with a single cursor pos_ that both Read and Write advance; the file
 * methods load or save the whole buffer.
 */
#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "Files.h"

size_t TMemoryStream::Read(void* dest, size_t count) {
    // A cursor at or past the end reads nothing; otherwise count is cut to the bytes left.
    if (pos_ >= data_.size()) return 0;
    const size_t n = std::min(count, data_.size() - pos_);
    std::memcpy(dest, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

void TMemoryStream::Write(const void* src, size_t count) {
    if (count == 0) return;
    // Writing past the end grows the buffer; a cursor beyond the old end leaves a zero-filled gap.
    if (pos_ + count > data_.size()) data_.resize(pos_ + count);
    std::memcpy(data_.data() + pos_, src, count);
    pos_ += count;
}

bool TMemoryStream::LoadFromFile(const std::string& path) {
    // Not through an ifstream: reading a folder makes its buffer throw.
    std::string bytes;
    // A failed read leaves buffer and cursor as they were.
    if (!ReadFileBytes(path, bytes)) return false;
    data_.assign(bytes.begin(), bytes.end());
    pos_ = 0;
    return true;
}

bool TMemoryStream::SaveToFile(const std::string& path) const {
    return WriteFileAtomic(path, std::string(data_.begin(), data_.end()));
}
