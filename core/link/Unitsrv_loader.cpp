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
void Show(TProgress* p, int max) {
    SetMax(p, max);
    if (p) p->SetVisible(true);
}
void Step(TProgress* p) {
    if (p) p->StepIt();
}
void Hide(TProgress* p) {
    if (p) p->SetVisible(false);
}

// Once the operator has stopped, a line that has gone (the socket closed by the far
// end, the serial device away) takes no more frames: nothing can go out on it or come
// back, and a LAN send pause and a poll for each of the frames left would make the
// stop take half a minute.
bool GoneWhileStopping(TSA& sa) { return sa.Abort && !sa.LineOpen(); }

// A loader frame whose reply is not judged. After the stop its reply wait ends at once.
// The loader's answers are acknowledgements: a data reply is never one of theirs.
void SendUnjudged(TSA& sa, int (TSA::*build)(), bool fast) {
    if (GoneWhileStopping(sa)) return;
    sa.ExpectReply(TReplyForm::Acknowledgement());
    if (!sa.Abort) {
        sa.SendAndAwait(build, fast);
        return;
    }
    sa.SendWithoutWait(build);
}

// Enter and leave differ only in the command and the final sleep: 8 frames to
// the loader switch, 1 try and 200 ms each, replies not judged.
void SwitchLoader(TSA& sa, const char* command, int sleepMs) {
    const int tries = sa.Tries, timeout = sa.ReplyTimeout;
    sa.FrameAddress = LoaderAddress;
    sa.Tries = 1;
    sa.ReplyTimeout = 200;
    for (int i = 0; i < 8 && !GoneWhileStopping(sa); ++i) {
        sa.SetCommand(command);
        sa.ExpectReply(TReplyForm::Acknowledgement());
        sa.TransactCommand();
    }
    sa.Tries = tries;
    sa.ReplyTimeout = timeout;
    Sleep(sleepMs);
}

}  // namespace

bool TSA::EnterLoader() {
    if (Refused()) return false;
    inLoader_.emplace();
    const TUnjudged unjudged;
    SwitchLoader(*this, "H", 2000);
    return true;
}

bool TSA::LeaveLoader() {
    if (Refused()) return false;
    const TUnjudged unjudged;
    SwitchLoader(*this, "H0", 1000);
    inLoader_.reset();
    return true;
}

bool TSA::ProbeLoader() {
    if (Refused()) return false;
    // A controller stuck in its loader answers nothing but the loader's frames.
    const TLoaderState probing(false);
    const uint32_t baud = Comm.Baud();
    Comm.SetBaud(FastBaud);
    FrameAddress = ControllerAddress;
    SetCommand("#I");
    ExpectReply({TReplyForm::AckOrData, BusAddressByte(ControllerAddress)});
    bool ok = false;
    if (TransactCommand()) {
        uint8_t text[ReplyDataSize];
        int n = 0;
        // A reply that fits nothing owed (another unit's) answered another request.
        const bool mine = ReplyMatched();
        if (mine && ReplyHas(0, AckByte)) {
            ok = true;
        } else if (mine && ReplyHas(0, FrameStartByte) && ExtractReplyData(text, &n) && n > 0 && text[0] != 0) {
            ok = true;
        } else {
            NoteDamaged(ReplyHas(0, FrameStartByte));
            LastError = LinkWrongReply;
        }
    }
    Comm.SetBaud(baud);
    return ok;
}

namespace {

// One write: adds the block to the running count and 16-bit sum, sends the
// address (6 digits) and 2 digits a byte, and waits for a reply it does not judge.
void SendLoaderBlock(TSA& sa, const std::string& command, uint32_t address, const uint8_t* bytes, int n, bool fast,
                     uint32_t& count, uint32_t& sum) {
    for (int i = 0; i < n; ++i) sum = (sum + bytes[i]) & 0xFFFF;
    count += static_cast<uint32_t>(n);
    uint8_t data[6 + 2 * LoaderBlockSize];
    IntToNibbleText(data, 6, address);
    BytesToNibbleText(data + 6, bytes, 0, n);
    sa.SetCommand(command);
    sa.SetData(data, 6 + 2 * n);
    SendUnjudged(sa, &TSA::BuildDataFrame, fast);
}

// Finish: first address (6 digits), byte count (6), 16-bit sum (4); up to 2 s for the reply.
void SendLoaderFinish(TSA& sa, const std::string& command, uint32_t first, uint32_t count, uint32_t sum) {
    uint8_t data[16];
    IntToNibbleText(data, 6, first);
    IntToNibbleText(data + 6, 6, count);
    uint8_t sumBytes[2];
    IntToBytesBE(sum & 0xFFFF, sumBytes, 2);
    BytesToNibbleText(data + 12, sumBytes, 0, 2);
    sa.ReplyTimeout = 2000;
    sa.SetCommand(command);
    sa.SetData(data, 16);
    sa.ExpectReply(TReplyForm::Acknowledgement());
    sa.SendAndAwait(&TSA::BuildDataFrame, false);
}

std::string PageDigits(int page) {
    uint8_t d[4];
    IntToNibbleText(d, 4, static_cast<uint32_t>(page));
    return std::string(reinterpret_cast<char*>(d), 4);
}

}  // namespace

std::string TSA::FileNotReadText(const std::string& path) {
    return "The firmware file " + path + " cannot be read.";
}

// The outcome of both updates is their own (0, or 41 when stopped by the abort
// flag), not that of the unanswered frames along the way.

bool TSA::UpdateMainBoardFirmware(const std::string& path, bool powerBoard, TProgress* progress) {
    if (Refused()) return false;
    const TUnjudged unjudged;
    LastError = LinkSuccess;
    TMemoryStream image;
    if (!image.LoadFromFile(path)) {
        LastError = LinkFileNotRead;
        return false;
    }
    // A file whose records do not convert cleanly is never flashed: a half-converted
    // image would leave the board without its firmware.
    if (!SRecordsToImage(image, 0, MainWindowEnd)) {
        LastError = LinkWrongFirmware;
        return false;
    }
    const char* marker = powerBoard ? "Velkran" : "Morix";
    if (!StreamContainsBytes(image, reinterpret_cast<const uint8_t*>(marker), static_cast<int>(std::strlen(marker)))) {
        LastError = LinkWrongFirmware;
        return false;
    }
    const int size = static_cast<int>(image.Size());
    Show(progress, (size - static_cast<int>(MainFirstAddress)) / LoaderBlockSize + 48);

    EnterLoader();
    FrameAddress = powerBoard ? LoaderAddress : CpuLoaderAddress;

    ReplyTimeout = 400;
    Tries = 1;
    for (int i = 0; i < 6 && !GoneWhileStopping(*this); ++i) {
        SetCommand("UBELOR");
        ExpectReply(TReplyForm::Acknowledgement());
        TransactCommand();
    }
    const uint32_t savedBaud = Comm.Baud();
    if (powerBoard) Comm.SetBaud(FastBaud);

    // Stopped before the erasure: the erase frames still go out, nothing is written.
    bool result = !Abort;
    ReplyTimeout = 800;
    for (int page = FirstErasePage; page <= LastErasePage; ++page) {
        Step(progress);
        SetCommand("#!" + PageDigits(page));
        SendUnjudged(*this, &TSA::BuildCommandFrame, powerBoard);
    }

    uint32_t count = 0, sum = 0;
    const uint8_t* bytes = image.Memory();
    for (int pos = static_cast<int>(MainFirstAddress); result && pos < size;) {
        Step(progress);
        ReplyTimeout = 800;
        const int n = std::min(LoaderBlockSize, size - pos);
        SendLoaderBlock(*this, "#W", static_cast<uint32_t>(pos), bytes + pos, n, powerBoard, count, sum);
        if (powerBoard) Sleep(100);
        Pump();
        pos += n;
        if (Abort) result = false;
    }
    if (result) SendLoaderFinish(*this, "#?", MainFirstAddress, count, sum);

    if (powerBoard) {
        Comm.SetBaud(savedBaud);
    } else {
        LeaveLoader();
        Sleep(5000);
    }
    Hide(progress);
    LastError = result ? LinkSuccess : LinkStopped;
    return result;
}

bool TSA::UpdateSubBoardFirmware(const std::string& path, bool wakeUp, TProgress* progress) {
    if (Refused()) return false;
    const TUnjudged unjudged;
    LastError = LinkSuccess;
    TMemoryStream file, image;
    if (!file.LoadFromFile(path)) {
        LastError = LinkFileNotRead;
        return false;
    }
    // As for the main boards: a file cut short or not hex is never flashed in part.
    if (!S1RecordsToImage(file, image, DisplayWindowStart, DisplayWindowEnd)) {
        LastError = LinkWrongFirmware;
        return false;
    }
    // These two bytes stay erased whatever the file holds there.
    for (size_t at : {size_t{75}, size_t{76}})
        if (at < image.Size()) image.Bytes()[at] = 0xFF;
    if (!StreamContainsBytes(image, reinterpret_cast<const uint8_t*>("QWT482"), 6)) {
        LastError = LinkWrongFirmware;
        return false;
    }
    Show(progress, 96);
    EnterLoader();

    if (wakeUp) {
        for (int i = 0; i < 8; ++i) {
            Step(progress);
            FrameAddress = SubBoardForwardAddress;
            ReplyTimeout = 200;
            SetCommand(std::string("X0\x08UQWT482", 10));
            SendUnjudged(*this, &TSA::BuildCommandFrame, false);
        }
    }
    // Every display-board frame goes through the forwarding address, woken or not.
    FrameAddress = SubBoardForwardAddress;
    const int size = static_cast<int>(image.Size());
    SetMax(progress, size / LoaderBlockSize);

    bool result = !Abort;
    ReplyTimeout = 800;
    SetCommand(DisplayPrefix + "#!??????");
    SendUnjudged(*this, &TSA::BuildCommandFrame, false);

    Sleep(500);
    uint32_t count = 0, sum = 0;
    const uint8_t* bytes = image.Memory();
    for (int pos = 0; result && pos < size && DisplayWindowStart + static_cast<uint32_t>(pos) < DisplayWindowEnd;) {
        Step(progress);
        ReplyTimeout = 500;
        const int n = std::min(LoaderBlockSize, size - pos);
        SendLoaderBlock(*this, DisplayPrefix + "#W", DisplayWindowStart + static_cast<uint32_t>(pos), bytes + pos, n,
                        false, count, sum);
        Pump();
        pos += n;
        if (Abort) result = false;
    }
    if (result) SendLoaderFinish(*this, DisplayPrefix + "#?", DisplayWindowStart, count, sum);

    LeaveLoader();
    Sleep(8000);
    Hide(progress);
    LastError = result ? LinkSuccess : LinkStopped;
    return result;
}
