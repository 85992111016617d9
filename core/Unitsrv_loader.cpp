// Firmware loader: S-record file to memory image, marker check, wake-up, erase,
// blocks of 128 bytes in loader digits, finish with count and 16-bit sum. The
// loader writes without acknowledgement: replies are waited for, not judged.
#include <algorithm>
#include <cstring>
#include <string>

#include "MemoryStream.h"
#include "SRecord.h"
#include "Unitsrv.h"
#include "Utils.h"

namespace {

constexpr int LoaderBlockSize = 128;
constexpr uint32_t MainFirstAddress = 0x3000;
constexpr uint32_t MainWindowEnd = 0xFFFFF;
constexpr int FirstErasePage = 5;
constexpr int LastErasePage = 53;
constexpr uint32_t DisplayWindowStart = 0xC200;
constexpr uint32_t DisplayWindowEnd = 0xF800;
constexpr int CpuLoaderAddress = 0;
constexpr uint32_t FastBaud = 115200;

// The display board's loader commands travel behind the CPU board's forwarding.
const std::string DisplayPrefix("X0\x02", 3);

void SetMax(TProgress* p, int max) {
    if (p) {
        p->SetMax(max);
        p->SetPosition(0);
    }
}
void Step(TProgress* p) {
    if (p) p->StepIt();
}
void Hide(TProgress* p) {
    if (p) p->SetVisible(false);
}

}  // namespace

bool TSA::EnterLoader() {
    // The caller's retry and timeout settings are saved so the eight short, single-try frames
    // leave them unchanged afterwards. FrameAddress is not restored and stays at LoaderAddress.
    // Replies are not checked, and the result is always true.
    const int tries = Tries, timeout = ReplyTimeout;
    FrameAddress = LoaderAddress;
    Tries = 1;
    ReplyTimeout = 200;
    for (int i = 0; i < 8; ++i) {
        SetCommand("H");
        TransactCommand();
    }
    Tries = tries;
    ReplyTimeout = timeout;
    // Callers go straight on with loader commands, so the 2000 ms pause after the burst happens
    // here.
    Sleep(2000);
    return true;
}

bool TSA::LeaveLoader() {
    const int tries = Tries, timeout = ReplyTimeout;
    // Follows the same pattern as EnterLoader, but sends "H0" and pauses only 1000 ms.
    // FrameAddress again stays at LoaderAddress.
    FrameAddress = LoaderAddress;
    Tries = 1;
    ReplyTimeout = 200;
    for (int i = 0; i < 8; ++i) {
        SetCommand("H0");
        TransactCommand();
    }
    Tries = tries;
    ReplyTimeout = timeout;
    Sleep(1000);
    return true;
}

bool TSA::ProbeLoader() {
    // The probe runs at FastBaud and restores the caller's baud rate on every path, including a
    // failed transaction.
    const uint32_t baud = Comm.Baud();
    Comm.SetBaud(FastBaud);
    FrameAddress = ControllerAddress;
    SetCommand("#I");
    bool ok = false;
    if (TransactCommand()) {
        uint8_t text[ReplyDataSize];
        int n = 0;
        // Accepted replies are one whose first byte is 0x06, or one starting with 0x04 whose
        // extracted data is non-empty and begins with a non-zero byte. Any other answered reply
        // sets LinkWrongReply; an unanswered one leaves LastError untouched here.
        if (ReplyLength > 0 && ReplyBuffer[0] == 0x06) {
            ok = true;
        } else if (ReplyLength > 0 && ReplyBuffer[0] == 0x04 && ExtractReplyData(text, &n) && n > 0 && text[0] != 0) {
            ok = true;
        } else {
            LastError = LinkWrongReply;
        }
    }
    Comm.SetBaud(baud);
    return ok;
}

namespace {

// Loader data: the address as 6 digits, then 2 digits a byte.
int WriteData(uint8_t* dest, uint32_t address, const uint8_t* bytes, int n) {
    // Example: 128 bytes give 6 + 256 = 262 characters, exactly the size of the callers' data
    // buffers.
    IntToNibbleText(dest, 6, address);
    BytesToNibbleText(dest + 6, bytes, 0, n);
    return 6 + 2 * n;
}

// Finish data: first address (6 digits), byte count (6), 16-bit sum (4).
int FinishData(uint8_t* dest, uint32_t first, uint32_t count, uint32_t sum) {
    IntToNibbleText(dest, 6, first);
    IntToNibbleText(dest + 6, 6, count);
    uint8_t sumBytes[2];
    // Only the low 16 bits of the sum go out, as 2 big-endian bytes turned into 4 digits. The
    // finish data is therefore always 6 + 6 + 4 = 16 characters.
    IntToBytesBE(sum & 0xFFFF, sumBytes, 2);
    BytesToNibbleText(dest + 12, sumBytes, 0, 2);
    return 16;
}

std::string PageDigits(int page) {
    uint8_t d[4];
    IntToNibbleText(d, 4, static_cast<uint32_t>(page));
    return std::string(reinterpret_cast<char*>(d), 4);
}

}  // namespace

bool TSA::UpdateMainBoardFirmware(const std::string& path, bool powerBoard, TProgress* progress) {
    LastError = LinkSuccess;
    TMemoryStream image;
    // A file that cannot be read, or whose records do not convert cleanly, is never
    // flashed: a half-converted image would leave the board without its firmware.
    if (!image.LoadFromFile(path) || !SRecordsToImage(image, 0, MainWindowEnd)) {
        LastError = LinkWrongFirmware;
        return false;
    }
    const char* marker = powerBoard ? "Velkran" : "Morix";
    if (!StreamContainsBytes(image, reinterpret_cast<const uint8_t*>(marker), static_cast<int>(std::strlen(marker)))) {
        LastError = LinkWrongFirmware;
        return false;
    }
    const int size = static_cast<int>(image.Size());
    if (progress) {
        // One step per whole 128-byte block from MainFirstAddress on, plus 48. Example: a
        // 0x13000-byte image gives (0x13000 - 0x3000) / 128 = 512, so the maximum is 560.
        progress->SetMax((size - static_cast<int>(MainFirstAddress)) / LoaderBlockSize + 48);
        progress->SetPosition(0);
        progress->SetVisible(true);
    }

    EnterLoader();
    // EnterLoader left FrameAddress at LoaderAddress; the main board is addressed at
    // CpuLoaderAddress instead.
    FrameAddress = powerBoard ? LoaderAddress : CpuLoaderAddress;

    ReplyTimeout = 400;
    Tries = 1;
    // Six "UBELOR" frames go out, each with a single try and a 400 ms wait; their replies are not
    // judged.
    for (int i = 0; i < 6; ++i) {
        SetCommand("UBELOR");
        TransactCommand();
    }
    const uint32_t savedBaud = Comm.Baud();
    // Only the power board switches to FastBaud, and only that path restores savedBaud at the end.
    if (powerBoard) Comm.SetBaud(FastBaud);

    bool result = true;
    if (Abort) {
        result = false;
        LastError = LinkStopped;
    }
    ReplyTimeout = 800;
    // Pages 5 to 53 are erased with one frame each and an 800 ms reply wait.
    for (int page = FirstErasePage; page <= LastErasePage; ++page) {
        Step(progress);
        SetCommand("#!" + PageDigits(page));
        SendCommandFrame();
        ReadReply(powerBoard);
    }

    uint32_t count = 0, sum = 0;
    if (result) {
        const uint8_t* bytes = image.Memory();
        // Writing starts at 0x3000, and each block's image offset is also the address sent. The
        // sum keeps 16 bits: after a sum of 0xFFFF, bytes 0xFF and 0x02 give 0x00FE and then
        // 0x0100.
        for (int pos = static_cast<int>(MainFirstAddress); pos < size && result;) {
            Step(progress);
            ReplyTimeout = 800;
            // The last block may be short: an image of 0x3050 bytes is sent as one block of 0x50
            // bytes.
            const int n = std::min(LoaderBlockSize, size - pos);
            for (int i = 0; i < n; ++i) sum = (sum + bytes[pos + i]) & 0xFFFF;
            count += static_cast<uint32_t>(n);
            SetCommand("#W");
            uint8_t data[6 + 2 * LoaderBlockSize];
            SetData(data, WriteData(data, static_cast<uint32_t>(pos), bytes + pos, n));
            SendDataFrame();
            ReadReply(powerBoard);
            if (powerBoard) Sleep(100);
            ProcessMessages();
            pos += n;
            // Abort is checked only after a block has been sent, so a stop ends the loop between
            // blocks.
            if (Abort) {
                result = false;
                LastError = LinkStopped;
            }
        }
    }
    if (result) {
        ReplyTimeout = 2000;
        SetCommand("#?");
        uint8_t data[16];
        // The finish frame carries 0x3000, the byte count and the 16-bit sum of exactly the bytes
        // that were sent.
        SetData(data, FinishData(data, MainFirstAddress, count, sum));
        SendDataFrame();
        ReadReply(false);
        LastError = LinkSuccess;
    }

    // The power board only gets its baud rate back. The main board is sent the leave-loader frames
    // and then given 5000 ms more.
    if (powerBoard) {
        Comm.SetBaud(savedBaud);
    } else {
        LeaveLoader();
        Sleep(5000);
    }
    Hide(progress);
    // The outcome is the update's own (0, or 41 when stopped), not that of the
    // unanswered frames after it.
    LastError = result ? LinkSuccess : LinkStopped;
    return result;
}

bool TSA::UpdateSubBoardFirmware(const std::string& path, bool wakeUp, TProgress* progress) {
    LastError = LinkSuccess;
    TMemoryStream file, image;
    if (!file.LoadFromFile(path)) {
        LastError = LinkWrongFirmware;
        return false;
    }
    // Image offset 0 stands for address DisplayWindowStart, as the write loop below sends
    // DisplayWindowStart + pos.
    S1RecordsToImage(file, image, DisplayWindowStart, DisplayWindowEnd);
    // These two bytes stay erased whatever the file holds there.
    for (size_t at : {size_t{75}, size_t{76}})
        if (at < image.Size()) image.Bytes()[at] = 0xFF;
    // The six-character marker tested here is the same text the wake-up frames below carry.
    if (!StreamContainsBytes(image, reinterpret_cast<const uint8_t*>("QWT482"), 6)) {
        LastError = LinkWrongFirmware;
        return false;
    }
    if (progress) {
        progress->SetMax(96);
        progress->SetPosition(0);
        progress->SetVisible(true);
    }
    EnterLoader();

    if (wakeUp) {
        for (int i = 0; i < 8; ++i) {
            Step(progress);
            FrameAddress = SubBoardForwardAddress;
            ReplyTimeout = 200;
            // The explicit length of 10 keeps the embedded control byte in the command, as
            // DisplayPrefix does with its length of 3.
            SetCommand(std::string("X0\x08UQWT482", 10));
            SendCommandFrame();
            ReadReply(false);
        }
    }
    // Every display-board frame goes through the forwarding address, woken or not.
    FrameAddress = SubBoardForwardAddress;
    const int size = static_cast<int>(image.Size());
    // SetMax restarts the bar at 0, so the eight wake-up steps are not part of the block progress.
    SetMax(progress, size / LoaderBlockSize);

    bool result = true;
    if (Abort) {
        result = false;
        LastError = LinkStopped;
    }
    ReplyTimeout = 800;
    SetCommand(DisplayPrefix + "#!??????");
    SendCommandFrame();
    ReadReply(false);

    Sleep(500);
    uint32_t count = 0, sum = 0;
    const uint8_t* bytes = image.Memory();
    // The loop also stops once the address would reach 0xF800. At most 0xF800 - 0xC200 = 0x3600
    // bytes (108 blocks) are sent, however large the image.
    for (int pos = 0; result && pos < size && DisplayWindowStart + static_cast<uint32_t>(pos) < DisplayWindowEnd;) {
        Step(progress);
        ReplyTimeout = 500;
        const int n = std::min(LoaderBlockSize, size - pos);
        for (int i = 0; i < n; ++i) sum = (sum + bytes[pos + i]) & 0xFFFF;
        count += static_cast<uint32_t>(n);
        SetCommand(DisplayPrefix + "#W");
        uint8_t data[6 + 2 * LoaderBlockSize];
        SetData(data, WriteData(data, DisplayWindowStart + static_cast<uint32_t>(pos), bytes + pos, n));
        SendDataFrame();
        ReadReply(false);
        ProcessMessages();
        pos += n;
        if (Abort) {
            result = false;
            LastError = LinkStopped;
        }
    }
    if (result) {
        ReplyTimeout = 2000;
        SetCommand(DisplayPrefix + "#?");
        uint8_t data[16];
        SetData(data, FinishData(data, DisplayWindowStart, count, sum));
        SendDataFrame();
        ReadReply(false);
        LastError = LinkSuccess;
    }

    // The display update always ends with the leave-loader frames and an 8000 ms wait, whether it
    // completed or was stopped.
    LeaveLoader();
    Sleep(8000);
    Hide(progress);
    LastError = result ? LinkSuccess : LinkStopped;
    return result;
}
