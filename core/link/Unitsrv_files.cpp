// File slots: a byte stream into a numbered slot of the controller ("GE" begin,
// "GW" blocks of up to 128 bytes, "GV" end with size and 16-bit sum), each in a
// sum frame that must be acknowledged with 06.
#include <algorithm>

#include "MemoryStream.h"
#include "Unitsrv.h"
#include "Utils.h"

namespace {
constexpr int FileBlockSize = 128;

// Slot 16 goes out as 0 and 17 as 1; lower slots wrap, e.g. 15 gives 0xFF.
uint8_t SlotByte(int slot) { return static_cast<uint8_t>((slot - 16) & 0xFF); }
}  // namespace

bool TSA::BeginFile() {
    if (Refused()) return false;
    CommandBytes[0] = 'G';
    CommandBytes[1] = 'E';
    // Bytes 2-3 give the big-endian count of bytes after them: here just the slot byte.
    CommandBytes[2] = 0x00;
    CommandBytes[3] = 0x01;
    CommandBytes[4] = SlotByte(FileSlot);
    CommandLength = 5;
    DataLength = 0;
    return TransactLoaderFrame(AckByte);
}

bool TSA::WriteFileBlock(TMemoryStream& stream, int n) {
    if (Refused()) return false;
    n = std::clamp(n, 0, FileBlockSize);
    const uint32_t offset = static_cast<uint32_t>(stream.Position());
    CommandBytes[0] = 'G';
    CommandBytes[1] = 'W';
    // The count covers the slot, the 3-byte offset and the data: a 128-byte block gives 00 84.
    IntToBytesBE(static_cast<uint32_t>(n + 4), CommandBytes + 2, 2);
    CommandBytes[4] = SlotByte(FileSlot);
    IntToBytesBE(offset, CommandBytes + 5, 3);
    const int got = static_cast<int>(stream.Read(CommandBytes + 8, static_cast<size_t>(n)));
    // A short read rewrites the count so it matches the bytes actually placed.
    if (got != n) IntToBytesBE(static_cast<uint32_t>(got + 4), CommandBytes + 2, 2);
    CommandLength = 8 + got;
    DataLength = 0;
    return TransactLoaderFrame(AckByte);
}

bool TSA::FinishFile(TMemoryStream& stream) {
    if (Refused()) return false;
    CommandBytes[0] = 'G';
    CommandBytes[1] = 'V';
    CommandBytes[2] = 0x00;
    CommandBytes[3] = 0x06;
    CommandBytes[4] = SlotByte(FileSlot);
    // The count 6 covers the slot, this 3-byte size and the 2-byte sum written at bytes 8-9.
    IntToBytesBE(static_cast<uint32_t>(stream.Size()), CommandBytes + 5, 3);
    StreamSum16(CommandBytes + 8, stream, stream.Size());
    CommandLength = 10;
    DataLength = 0;
    return TransactLoaderFrame(AckByte);
}

bool TSA::SendFile(TMemoryStream& stream, int slot) {
    if (Refused()) return false;
    FrameAddress = TargetAddress;
    FileSlot = slot;
    stream.SetPosition(0);
    const size_t size = stream.Size();
    if (Progress) {
        Progress->SetVisible(true);
        Progress->SetPosition(0);
        // One step before the loop, one per block and one after FinishFile: 300 bytes give 2 + 3 =
        // 5 steps.
        Progress->SetMax(static_cast<int>(size / FileBlockSize) + 3);
        Progress->StepIt();
    }
    // Restores the progress bar on every exit, whatever the outcome.
    auto done = [this](bool ok) {
        if (Progress) {
            Progress->SetMax(100);
            Progress->SetVisible(false);
        }
        return ok;
    };
    if (!BeginFile()) return done(false);
    while (stream.Position() < size) {
        if (Progress) Progress->StepIt();
        const int n = static_cast<int>(std::min<size_t>(size - stream.Position(), FileBlockSize));
        if (!WriteFileBlock(stream, n)) return done(false);
    }
    if (!FinishFile(stream)) return done(false);
    if (Progress) Progress->StepIt();
    // A try that went unanswered before its retry made good leaves no error behind.
    LastError = LinkSuccess;
    return done(true);
}
