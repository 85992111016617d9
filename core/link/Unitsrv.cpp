/*
 * Talks to the display controller by building frames in the shared FrameBuffer from CommandBytes,
 * DataBytes and FrameAddress, handing them to the base link's send and exchange calls, and
 * decoding what comes back. Controller operations go through Command (answered by an
 * acknowledgement) or Query (answered by a data reply). Each sets FrameAddress, fills the command
 * and data buffers, records the expected reply form with ExpectReply, then runs one Transact
 * method. TakeForm uses that form up in the next transaction, so ExpectReply must come just before
 * the transaction it describes.
 */
#include "Unitsrv.h"

#include <algorithm>
#include <cstring>

#include "TextLine.h"
#include "PanelFont.h"
#include "Utils.h"

// Starts null; LinkTimeout checks for that and then gives back the base alone.
TSA* SA = nullptr;

int LinkTimeout(int baseMs) { return SA ? baseMs + SA->Rules().ExtraTimeoutMs : baseMs; }

namespace {
// Passed to Query as exactLength, so ReadClock accepts only a data reply of exactly 12 bytes.
constexpr int ClockDigitsLength = 12;  // the clock's data: two digits for each of six fields
}  // namespace

// 256 + 512 + 6 = 774 <= 1024, where the 6 are the 04 04, address, 02, 03 and check bytes around
// command and data. So BuildDataFrame cannot overrun FrameBuffer even with both buffers full.
static_assert(TSA::CommandBufferSize + TSA::DataBufferSize + 6 <= TSA::FrameBufferSize,
              "every command frame fits the frame buffer");

namespace {
// The device link's waits and pauses on each kind of line.
constexpr TLineRules SerialRules{TSA::SerialPollMs, TSA::FastPollMs, false, 0};
// On LAN the fast poll equals the normal 250 ms poll, so a fast wait only shortens the serial
// line's poll (100 ms down to 20 ms).
constexpr TLineRules LanRules{TSA::LanPollMs, TSA::LanPollMs, true, 2000};
}  // namespace

TSA::TSA() : TLinkBase("SA", SerialRules, LanRules) {
    ComPort = 1;
    LanFlag = 1;
    ReplyTimeout = 3000;
    LanSendPause = 350;
    // The base link keeps Abort's address, which lets setting Abort stop its waits; the char
    // tables are built once here.
    SetAbortFlag(&Abort);
    BuildCharTables();
}

void TSA::BuildCharTables() {
    for (int i = 0; i < 256; ++i) {
        // Each code maps through CharMap's low byte, except 0xA7, which maps to itself.
        CharTable[i] = static_cast<uint8_t>(i == 0xA7 ? 0xA7 : CharMap[static_cast<size_t>(i)] & 0xFF);
        CharTableInverse[i] = static_cast<uint8_t>(i);
    }
    // Going from 255 down to 0 means that where two codes share a value the lower one is written
    // last. For example, if 0x41 and 0xC1 both map to 0x41, index 0xC1 is written first and then
    // overwritten. A value no code maps to keeps its identity entry from the first loop.
    for (int i = 255; i >= 0; --i) CharTableInverse[CharTable[i]] = static_cast<uint8_t>(i);
}

TSA::~TSA() = default;

void TSA::SocketError(int& errorCode) { errorCode = 0; }

// ---- Connection ----

bool TSA::Connect() {
    if (Refused()) return false;
    LastError = LinkSuccess;
    // A new connection starts with the units assumed out of the loader, whatever an earlier
    // session left.
    inLoader_.reset();
    // Also on LAN: the port handle is shared with the bank link.
    Comm.Close();
    Comm.DeviceName = "\\\\.\\COM" + std::to_string(ComPort);
    Comm.SetBaud(static_cast<uint32_t>(BaudRate));
    Comm.SetByteSize(8);
    Comm.SetParity(0);
    Comm.SetStopBits(0);
    // Clears any reply left from before, so the first read of this session cannot see it.
    ReplyBuffer[0] = 0;
    ReplyLength = 0;
    return OpenLine();
}

void TSA::Disconnect() {
    if (!Refused()) CloseLine();
}

bool TSA::WaitReply(bool fast) {
    // fast picks the line's shorter poll interval (20 ms instead of 100 ms on serial). Passing
    // Abort's address lets the wait end when the flag is set.
    return WaitQuiet(fast ? Rules().FastPollMs : Rules().PollMs, PumpCounter, &Abort);
}

bool TSA::ReadReply(bool fast) {
    return ReadQuietReply(fast ? Rules().FastPollMs : Rules().PollMs, PumpCounter, &Abort);
}

// ---- Text lines ----

int TSA::FormatTextLine(uint8_t* buffer, const std::string& text, bool blink, int digit1, int digit2,
                        int lineCode) {
    return FormatTextLineFrame(buffer, text, blink, digit1, digit2, lineCode);
}

void TSA::SendTextLine(const std::string& text, int lineCode, bool blink, int digit1, int digit2) {
    if (Refused()) return;
    // The frame buffer holds at most 1019 text bytes of the long form: longer texts are cut.
    const std::string fitted = text.size() > FrameBufferSize - 5 ? text.substr(0, FrameBufferSize - 5) : text;
    const int n = FormatTextLine(FrameBuffer, fitted, blink, digit1, digit2, lineCode);
    SendRaw(FrameBuffer, n);
}

// ---- Command frames ----

void TSA::SetCommand(const std::string& bytes) {
    // Commands longer than 256 bytes are cut. Clearing DataLength means any data must be set
    // afterwards, as Command does with SetData.
    CommandLength = static_cast<int>(std::min<size_t>(bytes.size(), CommandBufferSize));
    std::memcpy(CommandBytes, bytes.data(), static_cast<size_t>(CommandLength));
    DataLength = 0;
}

void TSA::SetData(const uint8_t* bytes, int length) {
    // A negative length becomes 0 and one over 512 is cut. With 0, bytes is never read, so
    // Command's default null pointer is allowed.
    DataLength = std::clamp(length, 0, DataBufferSize);
    if (DataLength > 0) std::memcpy(DataBytes, bytes, static_cast<size_t>(DataLength));
}

int TSA::BuildDataFrame() {
    // Clamped again because the length fields are public and are also written directly, as the
    // file-slot code does.
    const int nc = std::clamp(CommandLength, 0, CommandBufferSize);
    const int nd = std::clamp(DataLength, 0, DataBufferSize);
    return BuildXorFrame(FrameBuffer, BusAddressByte(FrameAddress), CommandBytes, nc, DataBytes, nd);
}

int TSA::BuildCommandFrame() {
    const int nc = std::clamp(CommandLength, 0, CommandBufferSize);
    return BuildXorFrame(FrameBuffer, BusAddressByte(FrameAddress), CommandBytes, nc, nullptr, 0);
}

int TSA::BuildCodeFrame() {
    const int nd = std::clamp(DataLength, 0, DataBufferSize);
    // Sends only the first command byte whatever CommandLength is, e.g. 'R' alone or 'S' followed
    // by the configuration block.
    return BuildXorFrame(FrameBuffer, BusAddressByte(FrameAddress), CommandBytes, 1, DataBytes, nd);
}

int TSA::BuildLoaderFrame() {
    const int nc = std::clamp(CommandLength, 0, CommandBufferSize);
    // Uses a sum check instead of XOR and carries no data, so file and loader payloads must be
    // placed in CommandBytes (WriteFileBlock puts up to 128 bytes there).
    return BuildSumFrame(FrameBuffer, BusAddressByte(FrameAddress), CommandBytes, nc, nullptr, 0);
}

// These send without TakeForm, so a form set by ExpectReply stays pending for the next
// transaction.
void TSA::SendDataFrame() { SendFrame(FrameBuffer, BuildDataFrame()); }
void TSA::SendCommandFrame() { SendFrame(FrameBuffer, BuildCommandFrame()); }
void TSA::SendCodeFrame() { SendFrame(FrameBuffer, BuildCodeFrame()); }
void TSA::SendLoaderFrame() { SendFrame(FrameBuffer, BuildLoaderFrame()); }

TReplyForm TSA::TakeForm() {
    const TReplyForm form = form_;
    // Resetting to the default form makes one ExpectReply apply to a single transaction only.
    form_ = TReplyForm{};
    return form;
}

bool TSA::SendAndAwait(int (TSA::*build)(), bool fast) {
    // A refused call returns before TakeForm, so a pending form survives to the next transaction.
    if (Refused()) return false;
    return SendAndRead(FrameBuffer, (this->*build)(), fast, TakeForm());
}

void TSA::SendWithoutWait(int (TSA::*build)()) {
    if (!Refused()) SendOwing(FrameBuffer, (this->*build)(), TakeForm());
}

bool TSA::Transact(int (TSA::*build)(), bool fast, int pauseMs, int expected) {
    if (Refused()) return false;
    const int length = (this->*build)();
    const TReplyForm form = TakeForm();
    // A negative expected accepts any reply. Otherwise the check passes only a reply whose first
    // byte is expected, e.g. AckByte for TransactLoaderFrame.
    if (expected < 0) return Exchange(FrameBuffer, length, fast, pauseMs, form);
    return Exchange(FrameBuffer, length, fast, pauseMs, form,
                    [&] { return ReplyHas(0, static_cast<uint8_t>(expected)); });
}

// Data and command frames pass a 200 ms pause and code frames 100 ms; none of the three checks the
// first byte.
bool TSA::TransactDataFrame() { return Transact(&TSA::BuildDataFrame, false, 200, -1); }
bool TSA::TransactCommand() { return Transact(&TSA::BuildCommandFrame, false, 200, -1); }
bool TSA::TransactCodeFrame() { return Transact(&TSA::BuildCodeFrame, false, 100, -1); }
bool TSA::TransactLoaderFrame(uint8_t expected) {
    // Answered by a one-byte acknowledgement.
    ExpectReply(TReplyForm::Acknowledgement());
    // Polls fast and passes a 100 ms pause; only a reply starting with expected satisfies the
    // check.
    return Transact(&TSA::BuildLoaderFrame, true, 100, expected);
}

bool TSA::ExtractReplyData(uint8_t* dest, int* length) {
    // Only the bytes the last read brought count; nothing before index 0 is read.
    const int received = std::clamp(ReplyLength, 0, ReplyBufferSize);
    const uint8_t* b = ReplyBuffer;
    int start = -1, end = -1, n = 0;
    // Cleared first so that every early false leaves an empty, terminated dest.
    dest[0] = 0;
    if (length) *length = 0;
    for (int i = 0; i < received;) {
        // Reached only when no 03 has been met in the first 1000 bytes.
        if (i >= 1000) return false;
        if (b[i] == 0x03) {
            end = i;
            break;
        }
        // The start needs i >= 1 because the address byte before 02 belongs to the checked span.
        // For example, in A 02 'D' x 'h' 'i' 03 X at indices 0..7, start is 0, copying begins at
        // index 4, 'h' 'i' are copied and end is 6.
        if (start < 0 && i >= 1 && i + 1 < received && b[i] == 0x02 && b[i + 1] == 'D') {
            start = i - 1;
            i += 3;
            while (i < received && i < 1022 && b[i] != 0x03) dest[n++] = b[i++];
            if (i < received && b[i] == 0x03) {
                end = i;
                break;
            }
            // With no 03 after the data, the scan runs out or passes 1000, end stays -1 and the
            // result is false.
            continue;
        }
        ++i;
    }
    dest[n] = 0;
    if (length) *length = n;
    // The check byte must exist after the 03: a reply ending exactly at its 03 fails. dest still
    // holds the copied data on this false.
    if (start < 0 || end < 0 || start > end || end + 1 >= received) return false;
    // In the example above, the XOR of bytes 0..6 must equal byte 7.
    return XorChecksum(b, start, end - start + 1) == b[end + 1];
}

// ---- Controller commands ----

bool TSA::Command(int address, const std::string& command, TTransaction transact, const uint8_t* data,
                  int dataLength) {
    if (Refused()) return false;
    FrameAddress = address;
    SetCommand(command);
    SetData(data, dataLength);
    ExpectReply(TReplyForm::Acknowledgement());
    if (!(this->*transact)()) return false;
    // A reply must both fit the expected form and start with AckByte. A failed transaction returns
    // earlier, keeping the error it set itself.
    if (ReplyMatched() && ReplyHas(0, AckByte)) return true;
    LastError = LinkWrongReply;
    return false;
}

bool TSA::Query(int address, const std::string& command, TTransaction transact, int minLength, std::string& data,
                int exactLength, bool noZero) {
    if (Refused()) return false;
    FrameAddress = address;
    SetCommand(command);
    // The data reply carries the replying unit's address: another unit's answers
    // another request (a frame without an address is answered by whoever listens).
    ExpectReply(TReplyForm::DataReply(address == NoAddress ? -1 : BusAddressByte(address), minLength, exactLength,
                                      noZero));
    if (!(this->*transact)()) return false;
    // Sized ReplyDataSize, as ExtractReplyData requires of its destination.
    uint8_t bytes[ReplyDataSize];
    int n = 0;
    // A cut reply would decode to wrong values: too short is as wrong as a bad check.
    const bool isData = ReplyHas(0, FrameStartByte);
    if (!isData || !ExtractReplyData(bytes, &n) || n < minLength || !ReplyMatched()) {
        LastError = LinkWrongReply;
        NoteDamaged(isData);
        return false;
    }
    // Uses n rather than the terminating 0, so data bytes of 00 stay in the string.
    data.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return true;
}

bool TSA::SetClock() {
    // A PC clock outside 2000..2099 has no two-digit year: nothing is sent.
    const auto digits = DateTimeToDigits(LocalNow());
    if (!digits || !Command(TargetAddress, "OW" + *digits, &TSA::TransactCommand)) return false;
    // Command returns true without touching LastError, so success is set here.
    LastError = LinkSuccess;
    return true;
}

std::optional<TDateParts> TSA::ReadClock() {
    std::string data;
    // minLength is 0 but exactLength is 12, so only a 12-byte data reply counts.
    if (!Query(TargetAddress, "OR", &TSA::TransactCommand, 0, data, ClockDigitsLength)) return std::nullopt;
    auto t = DigitsToDateTime(data);
    // Twelve bytes that DigitsToDateTime rejects give LinkNoReply and no value.
    LastError = t ? LinkSuccess : LinkNoReply;
    return t;
}

bool TSA::ReadStatus(ControllerStatus& status) {
    std::string data;
    // At least 3 data bytes must arrive before the data is handed to DecodeStatus; LastError is
    // left as the transaction set it.
    if (!Query(TargetAddress, "?", &TSA::TransactCommand, 3, data)) return false;
    status = DecodeStatus(reinterpret_cast<const uint8_t*>(data.data()));
    return true;
}

bool TSA::SendFanTest(int n) {
    // Sent to address 0, not TargetAddress; n = 2 gives a third byte of 0x82.
    return Command(0, std::string{'T', '5', static_cast<char>(0x80 + n)}, &TSA::TransactCommand);
}

bool TSA::SendTestPattern(int kind, int value) {
    // Kinds 2 and 3 share the code T3 and differ only in whether value is carried.
    static const char* const codes[5] = {"T1", "T2", "T3", "T3", "T4"};
    if (kind < 0 || kind > 4) return false;
    // Kinds 0..2 carry no value: their third byte is the "no value" 0x80.
    const int third = kind >= 3 ? (value | 0x80) : 0x80;
    if (!Command(TargetAddress, std::string(codes[kind]) + static_cast<char>(third & 0xFF), &TSA::TransactCommand))
        return false;
    LastError = LinkSuccess;
    return true;
}

int TSA::ReadSetupParameter() {
    std::string data;
    // One data byte: anything else is an answer to another request.
    if (!Query(TargetAddress, "PR", &TSA::TransactCommand, 1, data, 1)) return -1;
    // Adding 0x80 mod 256 flips the top bit, undoing WriteSetupParameter's: 0x85 reads back as 5.
    return (static_cast<uint8_t>(data[0]) + 0x80) % 256;
}

bool TSA::WriteSetupParameter(int value) {
    std::string cmd = "PW";
    cmd += static_cast<char>((value | 0x80) & 0xFF);
    // "PW", the value byte and seven spaces make a 10-byte command; value 5 goes out as 0x85.
    cmd += std::string(7, ' ');
    if (!Command(TargetAddress, cmd, &TSA::TransactCommand)) return false;
    LastError = LinkSuccess;
    return true;
}

bool TSA::ReadConfiguration(DisplayConfiguration& config) {
    std::string data;
    // 272 bytes, none of them 00 (nor 03, which would end the frame).
    if (!Query(TargetAddress, "R", &TSA::TransactCodeFrame, ConfigurationBlockSize, data, ConfigurationBlockSize, true))
        return false;
    config = DecodeConfiguration(reinterpret_cast<const uint8_t*>(data.data()));
    LastError = LinkSuccess;
    return true;
}

bool TSA::SendConfiguration(const DisplayConfiguration& config) {
    uint8_t block[ConfigurationBlockSize];
    // Only the n bytes EncodeConfiguration reports are sent, behind the single 'S' of the code
    // frame.
    const int n = EncodeConfiguration(config, block);
    if (!Command(TargetAddress, "S", &TSA::TransactCodeFrame, block, n)) return false;
    LastError = LinkSuccess;
    return true;
}

std::string TSA::ReadVersion() {
    std::string text;
    if (!Query(TargetAddress, "I", &TSA::TransactCodeFrame, 0, text)) return std::string();
    LastError = LinkSuccess;
    return text;
}

std::string TSA::ReadVersionAt(int address) {
    std::string text;
    // Unlike ReadVersion, sends a full data frame and may address any unit.
    if (!Query(address, "I", &TSA::TransactDataFrame, 0, text)) return std::string();
    LastError = LinkSuccess;
    return text;
}

std::string TSA::ReadSubBoardVersion(int address, int subBoard) {
    std::string text;
    // The sub-board number gets its top bit set, so sub-board 1 becomes 0x81, followed by 02 and
    // 'I'.
    const std::string cmd{'X', static_cast<char>((subBoard | 0x80) & 0xFF), 0x02, 'I'};
    if (!Query(address, cmd, &TSA::TransactDataFrame, 0, text)) return std::string();
    LastError = LinkSuccess;
    return text;
}

int TSA::ReadPlayState() {
    std::string data;
    if (!Query(TargetAddress, "?P", &TSA::TransactDataFrame, 1, data)) return 0;
    LastError = LinkSuccess;
    // 0 is returned both on failure and for a state byte of 0; LastError tells them apart.
    return static_cast<uint8_t>(data[0]);
}

void TSA::SendSimulatedTimingRecord() {
    static const uint8_t record[24] = {0x02, 'L', '0', 0x09, 'A', ' ', ' ', '1', 0x09, '1', '2', ':',
                                       '1',  '1', ':', '1',  '1', '.', '1', '1', '1', 0x09, 0x0D, 0x0A};
    // Written raw to the serial port: no address, check byte or reply wait.
    SendOnSerialPort(record, sizeof record);
}

bool TSA::ConfigurationsDiffer(const DisplayConfiguration& a, const DisplayConfiguration& b) {
    uint8_t ba[ConfigurationBlockSize], bb[ConfigurationBlockSize];
    // Compares the encoded blocks rather than the fields, so configurations that encode alike
    // count as equal.
    EncodeConfiguration(a, ba);
    EncodeConfiguration(b, bb);
    return std::memcmp(ba, bb, sizeof ba) != 0;
}
