#include "Unitsrv.h"

#include <algorithm>
#include <cstring>

#include "TextLine.h"
#include "Unitgraphic.h"
#include "LinkIO.h"
#include "Utils.h"

TSA* SA = nullptr;

int LinkTimeout(int baseMs) { return SA && SA->LanFlag ? baseMs + 2000 : baseMs; }

uint8_t BusAddressByte(int address) {
    if (address == NoAddress) return '0';
    return static_cast<uint8_t>((static_cast<uint32_t>(address) | 0x80) & 0xFF);
}

static_assert(TSA::CommandBufferSize + TSA::DataBufferSize + 6 <= TSA::FrameBufferSize,
              "every command frame fits the frame buffer");

TSA::TSA() {
    Comm.SetByteSize(8);
    Comm.SetParity(0);
    Comm.SetStopBits(0);
    BuildCharTables();
}

void TSA::BuildCharTables() {
    const std::array<int, 256> map = BuildCharMap();
    for (int i = 0; i < 256; ++i) {
        CharTable[i] = static_cast<uint8_t>(i == 0xA7 ? 0xA7 : map[i] & 0xFF);
        CharTableInverse[i] = static_cast<uint8_t>(i);
    }
    for (int i = 255; i >= 0; --i) CharTableInverse[CharTable[i]] = static_cast<uint8_t>(i);
}

TSA::~TSA() = default;

void TSA::SocketError(int& errorCode) { errorCode = 0; }

// ---- Connection ----

bool TSA::Connect() {
    LastError = LinkSuccess;
    Comm.Close();
    Comm.DeviceName = "\\\\.\\COM" + std::to_string(ComPort);
    Comm.SetBaud(static_cast<uint32_t>(BaudRate));
    Comm.SetByteSize(8);
    Comm.SetParity(0);
    Comm.SetStopBits(0);
    ReplyBuffer[0] = 0;
    ReplyLength = 0;
    if (!LanFlag) {
        if (Comm.Open() != 0) {
            LastError = LinkPortNotOpened;
            return false;
        }
        DrainInput();
        return true;
    }
    if (!Socket) return false;
    ConnectSocketTo(*Socket, IpAddress, TcpPort);
    DrainInput();
    return Socket->Active();
}

void TSA::Disconnect() {
    if (!LanFlag) Comm.Close();
}

int TSA::BytesWaiting() { return LinkBytesWaiting(LanFlag, Comm, Socket); }


void TSA::DrainInput() {
    uint8_t scratch[ReplyBufferSize];
    // Everything queued goes, in buffer-sized reads; bounded for a line that never stops.
    for (int i = 0; i < 64; ++i) {
        const int n = std::min(BytesWaiting(), ReplyBufferSize);
        if (n <= 0 || LinkReadQueued(LanFlag, Comm, Socket, scratch, n) <= 0) break;
    }
}

bool TSA::WaitReply(bool fast) {
    const int interval = LanFlag ? LanPollMs : (fast ? FastPollMs : SerialPollMs);
    int remaining = ReplyTimeout;
    if (remaining <= 0) return false;
    for (bool first = true;; first = false) {
        const int before = BytesWaiting();
        Sleep(interval);
        const int after = BytesWaiting();
        if (first && PumpCounter >= 300) {
            ProcessMessages();
            PumpCounter = 0;
        } else {
            if (PumpCounter < 1500) PumpCounter += interval;
            if (PumpCounter >= 1500) {
                ProcessMessages();
                PumpCounter = 0;
            }
        }
        if (before == after && before > 0) return true;
        if (Abort) return false;
        remaining -= interval;
        if (remaining <= 0) return false;
    }
}

bool TSA::ReadReply(bool fast) {
    std::memset(ReplyBuffer, 0, sizeof ReplyBuffer);
    ReplyLength = 0;
    if (!WaitReply(fast)) {
        LastError = LinkNoReply;
        return false;
    }
    const int n = std::min(BytesWaiting(), ReplyBufferSize);
    ReplyLength = LinkReadQueued(LanFlag, Comm, Socket, ReplyBuffer, n);
    return true;
}

void TSA::SendRaw(const uint8_t* bytes, int length) {
    if (length <= 0) return;
    if (LanFlag) {
        if (Socket) Socket->SendBuf(bytes, length);
    } else {
        Comm.Write(bytes, length);
    }
}

void TSA::SendFrame(const uint8_t* frame, int length) {
    if (length <= 0) return;
    if (LanFlag) {
        if (Socket) Socket->SendBuf(frame, length);
        Sleep(LanSendPause);
    } else {
        Comm.Write(frame, length);
    }
}

// ---- Text lines ----

int TSA::FormatTextLine(uint8_t* buffer, const std::string& text, bool blink, int digit1, int digit2,
                        int lineCode) {
    return FormatTextLineFrame(buffer, text, blink, digit1, digit2, lineCode);
}

void TSA::SendTextLine(const std::string& text, int lineCode, bool blink, int digit1, int digit2) {
    // The frame buffer holds at most 1019 text bytes of the long form: longer texts are cut.
    const std::string fitted = text.size() > FrameBufferSize - 5 ? text.substr(0, FrameBufferSize - 5) : text;
    const int n = FormatTextLine(FrameBuffer, fitted, blink, digit1, digit2, lineCode);
    SendRaw(FrameBuffer, n);
}

// ---- Command frames ----

void TSA::SetCommand(const std::string& bytes) {
    CommandLength = static_cast<int>(std::min<size_t>(bytes.size(), CommandBufferSize));
    std::memcpy(CommandBytes, bytes.data(), static_cast<size_t>(CommandLength));
    DataLength = 0;
}

void TSA::SetData(const uint8_t* bytes, int length) {
    DataLength = std::clamp(length, 0, DataBufferSize);
    if (DataLength > 0) std::memcpy(DataBytes, bytes, static_cast<size_t>(DataLength));
}

namespace {
// Writes 04 04 A 02, the parts, 03 and the XOR from A through 03; returns the length.
int BuildXorFrame(uint8_t* fb, int address, const uint8_t* a, int na, const uint8_t* b, int nb) {
    int p = 0;
    fb[p++] = 0x04;
    fb[p++] = 0x04;
    fb[p++] = BusAddressByte(address);
    fb[p++] = 0x02;
    if (na > 0) std::memcpy(fb + p, a, static_cast<size_t>(na));
    p += na;
    if (nb > 0) std::memcpy(fb + p, b, static_cast<size_t>(nb));
    p += nb;
    fb[p++] = 0x03;
    fb[p] = XorChecksum(fb, 2, p - 2);
    return p + 1;
}
}  // namespace

int TSA::BuildDataFrame() {
    const int nc = std::clamp(CommandLength, 0, CommandBufferSize);
    const int nd = std::clamp(DataLength, 0, DataBufferSize);
    return BuildXorFrame(FrameBuffer, FrameAddress, CommandBytes, nc, DataBytes, nd);
}

int TSA::BuildCommandFrame() {
    const int nc = std::clamp(CommandLength, 0, CommandBufferSize);
    return BuildXorFrame(FrameBuffer, FrameAddress, CommandBytes, nc, nullptr, 0);
}

int TSA::BuildCodeFrame() {
    const int nd = std::clamp(DataLength, 0, DataBufferSize);
    return BuildXorFrame(FrameBuffer, FrameAddress, CommandBytes, 1, DataBytes, nd);
}

int TSA::BuildLoaderFrame() {
    const int nc = std::clamp(CommandLength, 0, CommandBufferSize);
    int p = 0;
    FrameBuffer[p++] = 0x04;
    FrameBuffer[p++] = 0x04;
    FrameBuffer[p++] = BusAddressByte(FrameAddress);
    if (nc > 0) std::memcpy(FrameBuffer + p, CommandBytes, static_cast<size_t>(nc));
    p += nc;
    FrameBuffer[p] = SumChecksum(FrameBuffer, p);
    return p + 1;
}

void TSA::SendDataFrame() { SendFrame(FrameBuffer, BuildDataFrame()); }
void TSA::SendCommandFrame() { SendFrame(FrameBuffer, BuildCommandFrame()); }
void TSA::SendCodeFrame() { SendFrame(FrameBuffer, BuildCodeFrame()); }
void TSA::SendLoaderFrame() { SendFrame(FrameBuffer, BuildLoaderFrame()); }

bool TSA::Transact(int (TSA::*build)(), bool fast, int pauseMs, int expected) {
    for (int attempt = 0; attempt < Tries; ++attempt) {
        // No request ids: whatever came since the last frame (a late answer) is not this one's.
        DrainInput();
        SendFrame(FrameBuffer, (this->*build)());
        if (ReadReply(fast) && (expected < 0 || (ReplyLength > 0 && ReplyBuffer[0] == expected))) return true;
        if (attempt < Tries - 1) Sleep(pauseMs);
    }
    LastError = LinkNoReply;
    return false;
}

bool TSA::TransactDataFrame() { return Transact(&TSA::BuildDataFrame, false, 200, -1); }
bool TSA::TransactCommand() { return Transact(&TSA::BuildCommandFrame, false, 200, -1); }
bool TSA::TransactCodeFrame() { return Transact(&TSA::BuildCodeFrame, false, 100, -1); }
bool TSA::TransactLoaderFrame(uint8_t expected) { return Transact(&TSA::BuildLoaderFrame, true, 100, expected); }

bool TSA::ExtractReplyData(uint8_t* dest, int* length) {
    // Only the bytes the last read brought count; nothing before index 0 is read.
    const int received = std::clamp(ReplyLength, 0, ReplyBufferSize);
    const uint8_t* b = ReplyBuffer;
    int start = -1, end = -1, n = 0;
    dest[0] = 0;
    if (length) *length = 0;
    for (int i = 0; i < received;) {
        if (i >= 1000) return false;
        if (b[i] == 0x03) {
            end = i;
            break;
        }
        if (start < 0 && i >= 1 && i + 1 < received && b[i] == 0x02 && b[i + 1] == 'D') {
            start = i - 1;
            i += 3;
            while (i < received && i < 1022 && b[i] != 0x03) dest[n++] = b[i++];
            if (i < received && b[i] == 0x03) {
                end = i;
                break;
            }
            continue;
        }
        ++i;
    }
    dest[n] = 0;
    if (length) *length = n;
    if (start < 0 || end < 0 || start > end || end + 1 >= received) return false;
    return XorChecksum(b, start, end - start + 1) == b[end + 1];
}

// ---- Controller commands ----

bool TSA::JudgeAck() {
    if (ReplyLength > 0 && ReplyBuffer[0] == 0x06) return true;
    LastError = LinkWrongReply;
    return false;
}

bool TSA::JudgeData(uint8_t* dest, int* length) {
    if (ReplyLength > 0 && ReplyBuffer[0] == 0x04 && ExtractReplyData(dest, length)) return true;
    LastError = LinkWrongReply;
    return false;
}

bool TSA::SetClock() {
    // A PC clock outside 2000..2099 has no two-digit year: nothing is sent.
    const auto digits = DateTimeToDigits(LocalNow());
    if (!digits) return false;
    FrameAddress = TargetAddress;
    SetCommand("OW" + *digits);
    if (!TransactCommand() || !JudgeAck()) return false;
    LastError = LinkSuccess;
    return true;
}

std::optional<TDateParts> TSA::ReadClock() {
    FrameAddress = TargetAddress;
    SetCommand("OR");
    uint8_t data[ReplyDataSize];
    int n = 0;
    if (!TransactCommand() || !JudgeData(data, &n)) return std::nullopt;
    auto t = DigitsToDateTime(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(n)));
    if (!t) {
        LastError = LinkNoReply;
        return std::nullopt;
    }
    LastError = LinkSuccess;
    return t;
}

bool TSA::ReadStatus(ControllerStatus& status) {
    FrameAddress = TargetAddress;
    SetCommand("?");
    uint8_t data[ReplyDataSize];
    int n = 0;
    if (!TransactCommand() || !JudgeData(data, &n)) return false;
    if (n < 3) {  // too short to hold the status bytes
        LastError = LinkWrongReply;
        return false;
    }
    status = DecodeStatus(data);
    return true;
}

bool TSA::SendFanTest(int n) {
    FrameAddress = 0;
    SetCommand(std::string{'T', '5', static_cast<char>(0x80 + n)});
    return TransactCommand() && JudgeAck();
}

bool TSA::SendTestPattern(int kind, int value) {
    static const char* const codes[5] = {"T1", "T2", "T3", "T3", "T4"};
    if (kind < 0 || kind > 4) return false;
    // Kinds 0..2 carry no value: their third byte is the "no value" 0x80.
    const int third = kind >= 3 ? (value | 0x80) : 0x80;
    FrameAddress = TargetAddress;
    SetCommand(std::string(codes[kind]) + static_cast<char>(third & 0xFF));
    if (!TransactCommand() || !JudgeAck()) return false;
    LastError = LinkSuccess;
    return true;
}

int TSA::ReadSetupParameter() {
    FrameAddress = TargetAddress;
    SetCommand("PR");
    uint8_t data[ReplyDataSize];
    int n = 0;
    if (!TransactCommand() || !JudgeData(data, &n)) return -1;
    if (n < 1) {
        LastError = LinkWrongReply;
        return -1;
    }
    return (data[0] + 0x80) % 256;
}

bool TSA::WriteSetupParameter(int value) {
    FrameAddress = TargetAddress;
    std::string cmd = "PW";
    cmd += static_cast<char>((value | 0x80) & 0xFF);
    cmd += std::string(7, ' ');
    SetCommand(cmd);
    if (!TransactCommand() || !JudgeAck()) return false;
    LastError = LinkSuccess;
    return true;
}

bool TSA::ReadConfiguration(DisplayConfiguration& config) {
    FrameAddress = TargetAddress;
    SetCommand("R");
    uint8_t data[ReplyDataSize];
    int n = 0;
    if (!TransactCodeFrame() || !JudgeData(data, &n)) return false;
    if (n < ConfigurationBlockSize) {  // a cut block would decode to a wrong wall
        LastError = LinkWrongReply;
        return false;
    }
    config = DecodeConfiguration(data);
    LastError = LinkSuccess;
    return true;
}

bool TSA::SendConfiguration(const DisplayConfiguration& config) {
    FrameAddress = TargetAddress;
    SetCommand("S");
    uint8_t block[ConfigurationBlockSize];
    SetData(block, EncodeConfiguration(config, block));
    if (!TransactCodeFrame() || !JudgeAck()) return false;
    LastError = LinkSuccess;
    return true;
}

std::string TSA::QueryText(bool (TSA::*transact)()) {
    uint8_t data[ReplyDataSize];
    int n = 0;
    if (!(this->*transact)() || !JudgeData(data, &n)) return std::string();
    LastError = LinkSuccess;
    return std::string(reinterpret_cast<char*>(data), static_cast<size_t>(n));
}

std::string TSA::ReadVersion() {
    FrameAddress = TargetAddress;
    SetCommand("I");
    return QueryText(&TSA::TransactCodeFrame);
}

std::string TSA::ReadVersionAt(int address) {
    FrameAddress = address;
    SetCommand("I");
    return QueryText(&TSA::TransactDataFrame);
}

std::string TSA::ReadSubBoardVersion(int address, int subBoard) {
    FrameAddress = address;
    SetCommand(std::string{'X', static_cast<char>((subBoard | 0x80) & 0xFF), 0x02, 'I'});
    return QueryText(&TSA::TransactDataFrame);
}

int TSA::ReadPlayState() {
    FrameAddress = TargetAddress;
    SetCommand("?P");
    uint8_t data[ReplyDataSize];
    int n = 0;
    if (!TransactDataFrame() || !JudgeData(data, &n)) return 0;
    LastError = LinkSuccess;
    return data[0];
}

void TSA::SendSimulatedTimingRecord() {
    static const uint8_t record[24] = {0x02, 'L', '0', 0x09, 'A', ' ', ' ', '1', 0x09, '1', '2', ':',
                                       '1',  '1', ':', '1',  '1', '.', '1', '1', '1', 0x09, 0x0D, 0x0A};
    Comm.Write(record, sizeof record);
}

bool TSA::ConfigurationsDiffer(const DisplayConfiguration& a, const DisplayConfiguration& b) {
    uint8_t ba[ConfigurationBlockSize], bb[ConfigurationBlockSize];
    EncodeConfiguration(a, ba);
    EncodeConfiguration(b, bb);
    return std::memcmp(ba, bb, sizeof ba) != 0;
}
