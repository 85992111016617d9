/*
 * Carries out the program-bank side of the controller link, on top of TLinkBase's port, exchange
 * and reply reading. Each bank command fills CommandBytes and CommandLength, then BuildBlockFrame
 * wraps them in a "GA" frame closed by a sum, and Transact or Exchange sends it. Replies are
 * checked through form_ and a predicate, and ExtractBlockData copies a "GD" reply's data into
 * Payload. An upload runs OpenBank, WriteBlock per 256-byte block, then CommitBank. A download or
 * bank list reads the header at BankHeaderOffset before any blocks. PollInterval is raised for
 * each transfer, and EndTransfer puts it back to IdlePollMs on every exit.
 */
#include "Unitglmod.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files.h"
#include "LinkFrames.h"
#include "MemoryStream.h"
#include "Utils.h"

TGLMOD* GLMOD = nullptr;

namespace {

// Pause that Transact passes to Exchange between its tries.
constexpr int TransactPauseMs = 300;
// Used by RetriedExchange only after its second and third failed tries.
constexpr int BlockRetryPauseMs = 100;
constexpr int BlockAttempts = 3;
constexpr int LineBaud = 9600;
// The other one-byte answers to opening a bank.
constexpr uint8_t OpenRefused = 0x09;
// OpenBank turns this answer into -1, and SendFile reports that as a success.
constexpr uint8_t NothingToWrite = 0x11;

// The bank link's line rules: its own poll interval on both lines, the send pause on LAN.
constexpr TLineRules SerialRules{};
constexpr TLineRules LanRules{0, 0, true, 2000};  // a base time-out gets 2000 ms more on LAN

// ReplyIsAck and ReplyIsData are the acceptance tests that RetriedExchange and SendFile apply to
// the last reply.
bool ReplyIsAck(const TGLMOD& link) { return link.ReplyHas(0, AckByte); }
bool ReplyIsData(const TGLMOD& link) { return link.ReplyHas(0, FrameStartByte); }
// An open is accepted by 06 as the first or the third byte.
bool OpenAccepted(const TGLMOD& link) { return link.ReplyHas(0, AckByte) || link.ReplyHas(2, AckByte); }

// Gives the type byte at offset 1 of a bank header, matched on the upper-cased extension:
// "show.pbf" gives 0xF2, "a.cmd" gives 0xF8, and any other extension gives 0x00.
uint8_t FileType(const std::string& fileName) {
    const std::string ext = UpperCase(ExtractFileExt(fileName));
    if (ext == ".PRG" || ext == ".PBF") return 0xF2;
    if (ext == ".SEQ" || ext == ".CMD") return 0xF8;
    return 0x00;
}

}  // namespace

// Example: a size of half of BankCapacityBytes, stamped 14:05:09 on 3 July 2024, for a 2×1 entry
// on a 2×1 wall, gives "50.00;14:05:09   03/07/24;1".
std::string BankInfoText(const BankEntry& entry, int panelAcross, int panelDown) {
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.2f", static_cast<double>(entry.Size) / BankCapacityBytes * 100.0);
    const TDateParts& d = entry.Date;
    std::string text = percent;
    text += ";" + IntToZeroPadded(d.hour, 2) + ":" + IntToZeroPadded(d.minute, 2) + ":" +
            IntToZeroPadded(d.second, 2) + "   " + IntToZeroPadded(d.day, 2) + "/" + IntToZeroPadded(d.month, 2) +
            "/" + IntToZeroPadded(d.year % 100, 2);
    text += (entry.Across == panelAcross && entry.Down == panelDown) ? ";1" : ";0";
    return text;
}

// Starts on serial port 2 at 9600 baud, and expects "GD" data replies until a read sets
// ExpectedHeader again.
TGLMOD::TGLMOD() : TLinkBase("GLMOD", SerialRules, LanRules) {
    ComPort = 2;
    LanFlag = 0;
    Comm.SetBaud(LineBaud);
    std::memcpy(ExpectedHeader, BankDataReplyHeader, sizeof ExpectedHeader);
    ResetLinkDefaults();
}

// Puts back tries, time-out, poll interval, LAN send pause and command length, and clears the last
// error and the first reply byte.
void TGLMOD::ResetLinkDefaults() {
    Tries = 2;
    ReplyTimeout = 2000;
    PollInterval = IdlePollMs;
    LanSendPause = 600;
    CommandLength = 1;
    LastError = LinkSuccess;
    ReplyBuffer[0] = 0;
}

// ---- Connection ----

int TGLMOD::Connect() {
    if (Refused()) return 1;
    Comm.SetBaud(LineBaud);
    // Ports from COM10 up need the "\\.\" device prefix: port 3 gives "COM3", port 12 gives
    // "\\.\COM12".
    Comm.DeviceName = (ComPort < 10 ? "COM" : "\\\\.\\COM") + std::to_string(ComPort);
    return OpenLine() ? 0 : 1;
}

void TGLMOD::Disconnect() {
    if (!Refused()) CloseLine();
}

// ---- Frames and replies ----

int TGLMOD::BuildBlockFrame() {
    // Layout is 'G', 'A', then the command length as two big-endian bytes, then the command; a
    // 261-byte write gives 0x01 0x05. The clamp keeps the length inside CommandBytes.
    const int n = std::clamp(CommandLength, 0, CommandBufferSize);
    const uint8_t head[4] = {'G', 'A', static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n & 0xFF)};
    return BuildSumFrame(frame_, '0', head, 4, CommandBytes, n);
}

void TGLMOD::SendBlockFrame() {
    if (!Refused()) SendFrame(frame_, BuildBlockFrame());
}

// The pump counter is the one of both links: a bank list or an upload is many short
// waits, and the window must answer all through it.
bool TGLMOD::WaitReply() { return WaitQuiet(PollInterval, PumpCounter, nullptr); }

// LastError is cleared only when a reply was read; a failed read leaves the earlier error.
bool TGLMOD::ReadReply() {
    if (!ReadQuietReply(PollInterval, PumpCounter, nullptr)) return false;
    LastError = LinkSuccess;
    return true;
}

// Replies are checked against form_, which the bank commands set before calling and reset after.
bool TGLMOD::Transact() {
    if (Refused()) return false;
    return Exchange(frame_, BuildBlockFrame(), false, TransactPauseMs, form_);
}

// Reply layout from the header at h: 5 header bytes, 2-byte big-endian length n, n data bytes, and
// a sum over the 7 + n bytes before it. For n = 256 at h = 0, at least 264 bytes must have
// arrived. Only the first header found is judged. A sound reply with n = 0 still fails, but
// without ReplyDamaged.
bool TGLMOD::ExtractBlockData(int& length) {
    std::memset(Payload, 0, sizeof Payload);
    length = 0;
    const int received = std::clamp(ReplyLength, 0, ReplyBufferSize);
    for (int h = 0; h + 5 <= received; ++h) {
        if (std::memcmp(ReplyBuffer + h, ExpectedHeader, 5) != 0) continue;
        // The length field, the data and the sum must all have arrived, and the
        // data must fit the payload buffer.
        ReplyDamaged = true;
        if (h + 7 > received) break;
        const int n = static_cast<int>(BytesToIntBE(ReplyBuffer + h + 5, 2));
        if (n > PayloadSize || h + 7 + n >= received) break;
        if (SumChecksum(ReplyBuffer + h, 7 + n) != ReplyBuffer[h + 7 + n]) break;
        ReplyDamaged = false;
        std::memcpy(Payload, ReplyBuffer + h + 7, static_cast<size_t>(n));
        length = n;
        if (n > 0) return true;
        break;
    }
    NoteDamaged(ReplyDamaged);
    LastError = BankLinkBadData;
    return false;
}

// ---- Bank headers ----

int TGLMOD::BuildBankHeader(uint8_t* dest, TMemoryStream* stream, int32_t dosDate, const std::string& fileName) {
    // Layout: '0', type, bank - 1, 0xFF, size (4 bytes BE), DOS date (4 bytes BE), 32-bit stream
    // sum, across and down as digits, 0xFF up to byte 127, then the name. The name is capped at
    // 126 bytes, so the memset leaves at least two zero bytes after it. With no stream the size is
    // 0 and the sum field stays zero.
    std::memset(dest, 0, BankHeaderSize);
    dest[0] = '0';
    dest[1] = FileType(fileName);
    dest[2] = static_cast<uint8_t>(Bank - 1);
    dest[3] = 0xFF;
    IntToBytesBE(stream ? static_cast<uint32_t>(stream->Size()) : 0, dest + 4, 4);
    IntToBytesBE(static_cast<uint32_t>(dosDate), dest + 8, 4);
    if (stream) StreamSum32(dest + 12, *stream);
    dest[16] = static_cast<uint8_t>('0' + PanelAcross);
    dest[17] = static_cast<uint8_t>('0' + PanelDown);
    std::memset(dest + 18, 0xFF, 128 - 18);
    const size_t nameLength = std::min<size_t>(fileName.size(), 126);
    std::memcpy(dest + 128, fileName.data(), nameLength);
    return BankHeaderSize;
}

// A name byte of 0x80 or more, as in an all-0xFF header, yields the default entry with an empty
// name. A size or date field of 0xFF bytes in across or down reads as -1. The date is decoded only
// when it is positive as a signed value and a name exists.
BankEntry TGLMOD::DecodeBankHeader(const uint8_t* header) {
    BankEntry e;
    if (header[128] >= 0x80) return e;
    const uint8_t* name = header + 128;
    const size_t nameLength = strnlen(reinterpret_cast<const char*>(name), BankHeaderSize - 128);
    e.Name.assign(reinterpret_cast<const char*>(name), nameLength);
    e.Bank = (header[2] & 0x7F) + 1;
    e.Type = header[1];
    e.Size = static_cast<int>(BytesToIntBE(header + 4, 4));
    e.Across = header[16] == 0xFF ? -1 : header[16] - '0';
    e.Down = header[17] == 0xFF ? -1 : header[17] - '0';
    const auto dos = static_cast<int32_t>(BytesToIntBE(header + 8, 4));
    if (dos > 0 && !e.Name.empty()) {
        e.DosDate = static_cast<uint32_t>(dos);
        e.Date = DosDateTimeToParts(e.DosDate);
    }
    return e;
}

void TGLMOD::SetCommand(const uint8_t* bytes, int length) {
    CommandLength = std::clamp(length, 0, CommandBufferSize);
    std::memcpy(CommandBytes, bytes, static_cast<size_t>(CommandLength));
}

// ---- Bank commands ----

bool TGLMOD::SendBankHeader(TMemoryStream* stream, int32_t dosDate, const std::string& fileName) {
    if (Refused()) return false;
    CommandBytes[0] = 'S';
    // 'S' plus the 256-byte header makes a 257-byte command.
    CommandLength = 1 + BuildBankHeader(CommandBytes + 1, stream, dosDate, fileName);
    // The tries follow each other without a pause.
    return Exchange(frame_, BuildBlockFrame(), false, 0, {TReplyForm::Open},
                    [this] { return OpenAccepted(*this); });
}

// A busy answer is followed by further reads. Each read adds ReplyTimeout to the total, until
// OpenWaitMs is reached. A ReplyTimeout of zero or less could never add up, so it ends at once
// with 3.
int TGLMOD::OpenBank(TMemoryStream* stream, int32_t dosDate, const std::string& fileName) {
    if (Refused()) return 1;
    SendBankHeader(stream, dosDate, fileName);
    // Nothing came back is a count of 0: a reply may well start with a 0 byte (00 00 06).
    if (ReplyLength == 0) return 1;
    int waited = 0;
    for (;;) {
        if (ReplyHas(0, OpenRefused)) return 2;
        if (ReplyHas(0, NothingToWrite)) return -1;
        if (OpenAccepted(*this)) return 0;
        // Busy answer (or, on a later look, silence): keep waiting for the
        // acknowledgement, up to the open wait in all.
        if (ReplyTimeout <= 0) return 3;
        ReadReply();
        waited += ReplyTimeout;
        if (waited >= OpenWaitMs) return 3;
    }
}

// Up to three tries. It stops early when Transact fails outright. A first failure goes straight to
// the next try. form_ is reset afterwards so that later Transact calls check the default form.
bool TGLMOD::RetriedExchange(const TReplyForm& form, bool (*accepted)(const TGLMOD&)) {
    form_ = form;
    bool ok = false;
    for (int attempt = 0; attempt < BlockAttempts && !ok; ++attempt) {
        if (!Transact()) break;
        ok = accepted(*this);
        if (!ok && attempt >= 1) Pause(BlockRetryPauseMs);
    }
    form_ = TReplyForm{};
    return ok;
}

bool TGLMOD::WriteBlock(uint32_t offset, int count, TMemoryStream& stream) {
    if (Refused()) return false;
    const size_t left = stream.Size() > stream.Position() ? stream.Size() - stream.Position() : 0;
    // The count is held to 0..256 and to what is left in the stream. Reading the data moves the
    // stream position, which is what moves SendFile's loop to the next block.
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::clamp(count, 0, BankBlockSize)), left));
    CommandBytes[0] = 'W';
    CommandBytes[1] = static_cast<uint8_t>(Bank - 1);
    IntToBytesBE(offset, CommandBytes + 2, 3);
    CommandLength = 5 + static_cast<int>(stream.Read(CommandBytes + 5, static_cast<size_t>(n)));
    return RetriedExchange(TReplyForm::Acknowledgement(), ReplyIsAck);
}

// Sends the same header as the open, with 'C' in front. True only means a reply came; SendFile
// then checks that it was an acknowledgement.
bool TGLMOD::CommitBank(TMemoryStream* stream, int32_t dosDate, const std::string& fileName) {
    if (Refused()) return false;
    CommandBytes[0] = 'C';
    CommandLength = 1 + BuildBankHeader(CommandBytes + 1, stream, dosDate, fileName);
    form_ = TReplyForm::Acknowledgement();
    const bool answered = Transact();
    form_ = TReplyForm{};
    return answered;
}

// Command layout: 'R', bank byte, 3-byte offset, 2-byte count. The count is capped at 0xFFFF so
// that it fits its field.
bool TGLMOD::ReadBlock(int bankByte, uint32_t offset, int count) {
    if (Refused()) return false;
    uint8_t cmd[7];
    cmd[0] = 'R';
    cmd[1] = static_cast<uint8_t>(bankByte);
    IntToBytesBE(offset, cmd + 2, 3);
    const int asked = std::clamp(count, 0, 0xFFFF);
    IntToBytesBE(static_cast<uint32_t>(asked), cmd + 5, 2);
    SetCommand(cmd, 7);
    // The answer carries the count asked for (a bank header 256): a "GD" reply of
    // another length answers another request, and so does a written header that
    // names another bank.
    TReplyForm form{TReplyForm::Gd};
    form.exactLength = asked;
    if (offset == BankHeaderOffset) form.bankByte = bankByte & 0x7F;
    return RetriedExchange(form, ReplyIsData);
}

bool TGLMOD::ReadBlockToStream(TMemoryStream& stream, uint32_t offset, int count) {
    if (Refused()) return false;
    // A read may follow a caller's own ExpectedHeader, so the "GD" header is set again first.
    std::memcpy(ExpectedHeader, BankDataReplyHeader, sizeof ExpectedHeader);
    if (!ReadBlock(Bank - 1, offset, count)) return false;
    int n = 0;
    ExtractBlockData(n);
    // Only the count asked is this read's answer.
    if (n <= 0 || n != std::clamp(count, 0, 0xFFFF)) return false;
    stream.Write(Payload, static_cast<size_t>(n));
    return true;
}

void TGLMOD::ShowProgress(int value) {
    if (Progress && Progress->Position() != value) Progress->SetPosition(value);
}

// Every exit of SendFile and ReceiveFile passes here, so the bar reads 0 and polling is back to
// idle afterwards.
void TGLMOD::EndTransfer() {
    if (Progress) Progress->SetPosition(0);
    PollInterval = IdlePollMs;
}

// A null stream opens the bank with a size-0 header and stops there, which is how a bank is
// erased.
bool TGLMOD::SendFile(TMemoryStream* stream, const std::string& fileName, int32_t dosDate) {
    if (Refused()) return false;
    PollInterval = OpenPollMs;
    const int opened = OpenBank(stream, dosDate, fileName);
    if (opened != 0) {
        // "Nothing to write" is a success: it leaves no error behind.
        LastError = opened == -1 ? LinkSuccess : BankLinkOpenFailed;
        EndTransfer();
        return opened == -1;
    }
    if (!stream) {
        LastError = LinkSuccess;
        EndTransfer();
        return true;
    }
    PollInterval = BlockPollMs;
    const size_t size = stream->Size();
    stream->SetPosition(0);
    while (stream->Position() < size) {
        // Percent of the bytes already sent: 512 of 1000 shows 51.
        ShowProgress(static_cast<int>(stream->Position() * 100 / size));
        if (!WriteBlock(static_cast<uint32_t>(stream->Position()), BankBlockSize, *stream)) {
            LastError = BankLinkWriteFailed;
            EndTransfer();
            return false;
        }
    }
    ShowProgress(100);
    bool ok = false;
    if (CommitBank(stream, dosDate, fileName)) {
        ok = ReplyIsAck(*this);
        LastError = ok ? LinkSuccess : BankLinkCommitFailed;
    }
    EndTransfer();
    return ok;
}

bool TGLMOD::ReceiveFile(TMemoryStream& stream) {
    if (Refused()) return false;
    PollInterval = BlockPollMs;
    TMemoryStream header;
    if (!ReadBlockToStream(header, BankHeaderOffset, BankHeaderSize)) {
        LastError = BankLinkHeaderNotRead;
        EndTransfer();
        return false;
    }
    // Payload still holds the header that ReadBlockToStream just read.
    const BankEntry entry = DecodeBankHeader(Payload);
    stream.Clear();
    // A size beyond what a bank holds is no header of ours.
    if (entry.Size < 0 || entry.Size > BankCapacity) {
        LastError = BankLinkHeaderNotRead;
        EndTransfer();
        return false;
    }
    const size_t size = static_cast<size_t>(entry.Size);
    while (stream.Position() < size) {
        // Blocks of up to 256 bytes: a 600-byte bank is read as 256, 256 and 88. A failed block
        // ends the loop, and the size test below then returns false.
        const int n = static_cast<int>(std::min<size_t>(BankBlockSize, size - stream.Position()));
        if (!ReadBlockToStream(stream, static_cast<uint32_t>(stream.Position()), n)) break;
        ShowProgress(static_cast<int>(stream.Size() * 100 / size));
    }
    const bool ok = stream.Size() == size;
    EndTransfer();
    return ok;
}

bool TGLMOD::ReadBankList(std::vector<std::string>* cleared, std::vector<std::string>& names, bool namesBankOnly,
                          std::vector<std::string>& info) {
    if (Refused()) return false;
    std::memcpy(ExpectedHeader, BankDataReplyHeader, sizeof ExpectedHeader);
    PollInterval = BlockPollMs;
    if (cleared) cleared->clear();
    names.clear();
    info.clear();
    // Bank numbers are 1-based, but the bank byte is 0-based: bank 17 alone is byte 16, and the
    // full list is bytes 0..15.
    const int first = namesBankOnly ? NamesTableBank - 1 : 0;
    const int count = namesBankOnly ? 1 : 16;
    const int rangeEnd = namesBankOnly ? NamesTableBank : 16;
    names.assign(static_cast<size_t>(count), std::string());
    info.assign(static_cast<size_t>(count), std::string());
    int unanswered = 0;
    bool damaged = false;
    BanksRead = 0;
    BankAnswered.assign(static_cast<size_t>(count), false);
    // After five banks give no reply the list stops, and the remaining lines stay empty.
    for (int i = 0; i < count && unanswered < 5; ++i) {
        const int bankByte = first + i;
        // For bank 17 alone the bar shows 16 * 100 / 17 = 94.
        ShowProgress(bankByte * 100 / rangeEnd);
        if (!ReadBlock(bankByte, BankHeaderOffset, BankHeaderSize)) {
            ++unanswered;
            continue;
        }
        int n = 0;
        ExtractBlockData(n);
        damaged = damaged || ReplyDamaged;
        const BankEntry entry = DecodeBankHeader(Payload);
        // BanksRead and BankAnswered count any header with data, so they let a caller tell an
        // empty bank from a silent one.
        if (n > 0) {
            ++BanksRead;
            BankAnswered[static_cast<size_t>(i)] = true;
        }
        if (n > 0 && !entry.Name.empty()) {
            names[static_cast<size_t>(i)] = entry.Name;
            info[static_cast<size_t>(i)] = BankInfoText(entry, PanelAcross, PanelDown);
        }
    }
    // Whether any bank answered with a damaged header.
    ReplyDamaged = damaged;
    // True whatever answered: callers judge the list by BanksRead, BankAnswered and ReplyDamaged.
    return true;
}
