/*
 * Implements a byte stream held in a growable vector with one shared position. Read and Write both
 * advance pos_, and Write grows the buffer when it runs past the end. LoadFromFile replaces the
 * whole buffer and rewinds, while SaveToFile writes every byte whatever the position.
 */
#include "MemoryStream.h"

#include <cstring>
#include <fstream>
#include <iterator>

size_t TMemoryStream::Read(void* dest, size_t count) {
    if (pos_ >= data_.size()) return 0;
    // Reads stop at the end of the data. With 10 bytes and pos_ at 7, a request for 5 copies 3 and
    // returns 3.
    const size_t n = std::min(count, data_.size() - pos_);
    std::memcpy(dest, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

void TMemoryStream::Write(const void* src, size_t count) {
    if (count == 0) return;
    if (pos_ + count > data_.size()) data_.resize(pos_ + count);
    std::memcpy(data_.data() + pos_, src, count);
    pos_ += count;
}

bool TMemoryStream::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    data_ = std::move(bytes);
    pos_ = 0;
    return true;
}

bool TMemoryStream::SaveToFile(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data_.data()), static_cast<std::streamsize>(data_.size()));
    return static_cast<bool>(out);
}
