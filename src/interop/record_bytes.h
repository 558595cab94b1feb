// Big-endian byte streams over fixed buffers for the exchange records: a
// writer that stops counting past its end (so the caller can report the size
// it needed) and a reader whose every read says whether the bytes were there,
// and the walk over a record's extended data.
#pragma once

#include <cstdint>

#include "zentrova/interop.h"

namespace zentrova {

class RecordWriter {
 public:
  RecordWriter(uint8_t* out, int capacity) : out_(out), capacity_(capacity) {}

  void Put8(int value) {
    if (size_ < capacity_) out_[size_] = static_cast<uint8_t>(value & 0xFF);
    ++size_;
  }
  void Put16(int value) {
    Put8(value >> 8);
    Put8(value);
  }
  void Put32(uint32_t value) {
    Put16(static_cast<int>(value >> 16));
    Put16(static_cast<int>(value & 0xFFFF));
  }
  void PutText(const char* text) {
    while (*text != '\0') Put8(*text++);
  }
  // Overwrites two bytes already written (a length known only at the end).
  void Patch16(int at, int value) {
    if (at + 1 < capacity_) {
      out_[at] = static_cast<uint8_t>((value >> 8) & 0xFF);
      out_[at + 1] = static_cast<uint8_t>(value & 0xFF);
    }
  }
  void Patch32(int at, uint32_t value) {
    Patch16(at, static_cast<int>(value >> 16));
    Patch16(at + 2, static_cast<int>(value & 0xFFFF));
  }

  int size() const { return size_; }
  bool overflowed() const { return size_ > capacity_; }

 private:
  uint8_t* out_;
  int capacity_;
  int size_ = 0;
};

class RecordReader {
 public:
  RecordReader(const uint8_t* data, int size) : data_(data), size_(size) {}

  bool Get8(int& value) {
    if (position_ >= size_) return false;
    value = data_[position_++];
    return true;
  }
  bool Get16(int& value) {
    int high = 0;
    int low = 0;
    if (!Get8(high) || !Get8(low)) return false;
    value = (high << 8) | low;
    return true;
  }
  bool Get32(uint32_t& value) {
    int high = 0;
    int low = 0;
    if (!Get16(high) || !Get16(low)) return false;
    value = (static_cast<uint32_t>(high) << 16) | static_cast<uint32_t>(low);
    return true;
  }
  bool Skip(int count) {
    if (count < 0 || count > size_ - position_) return false;
    position_ += count;
    return true;
  }
  // A reader over the next `count` bytes, which this one then skips.
  bool Split(int count, RecordReader& part) {
    if (count < 0 || count > size_ - position_) return false;
    part = RecordReader(data_ + position_, count);
    position_ += count;
    return true;
  }

  int remaining() const { return size_ - position_; }

 private:
  const uint8_t* data_;
  int size_;
  int position_ = 0;
};

// Reads the extended data block at in: its two-byte length, then areas of a
// two-byte type and a two-byte length each. Calls visit(type, area) with a
// reader over each area's data, in order, and returns the first result other
// than ZENTROVA_OK (a truncated block or area, a negative length, or what
// visit returned).
template <typename Visit>
int ReadExtendedAreas(RecordReader& in, bool iso, Visit&& visit) {
  int block_length = 0;
  RecordReader block(nullptr, 0);
  if (!in.Get16(block_length) || !in.Split(block_length, block)) return ZENTROVA_RECORD_TRUNCATED;
  while (block.remaining() > 0) {
    int type = 0;
    int area_length = 0;
    if (!block.Get16(type) || !block.Get16(area_length)) return ZENTROVA_RECORD_TRUNCATED;
    // An ANSI area's length counts its own four header bytes, an ISO one's does not.
    const int data_length = iso ? area_length : area_length - 4;
    if (data_length < 0) return ZENTROVA_RECORD_BAD_LENGTH;
    RecordReader area(nullptr, 0);
    if (!block.Split(data_length, area)) return ZENTROVA_RECORD_TRUNCATED;
    const int result = visit(type, area);
    if (result != ZENTROVA_OK) return result;
  }
  return ZENTROVA_OK;
}

}  // namespace zentrova
