#pragma once
// The program-bank link: a second link to the controller, only for its program
// banks. Own serial component (same process-wide port handle as the device link),
// the main window's socket, "GA" requests closed by an 8-bit sum and "GD" data replies.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BankFormat.h"
#include "LinkBase.h"
#include "Platform.h"

class TMemoryStream;

constexpr int BankHeaderSize = 256;
constexpr int BankBlockSize = 256;
constexpr int NamesTableBank = 17;
constexpr uint32_t BankHeaderOffset = 0xFFFFFF;  // read offset that returns a bank's header
// What a "GD" data reply starts with.
constexpr uint8_t BankDataReplyHeader[5] = {FrameStartByte, FrameStartByte, '0', 'G', 'D'};

// The 256-byte header in front of a bank.
using BankHeader = std::array<uint8_t, BankHeaderSize>;

// A decoded bank header.
struct BankEntry {
    std::string Name;
    uint32_t DosDate = 0;  // 0: no date
    TDateParts Date{1899, 12, 30, 0, 0, 0, 0};  // the zero date-time when DosDate is 0
    int Bank = 1;
    uint8_t Type = 0xF2;
    int Size = 0;
    int Across = 1;
    int Down = 1;
};

// One line of the program memory page: fill in percent; "hh:nn:ss   dd/mm/yy";
// "1" when the entry was made for this wall size.
std::string BankInfoText(const BankEntry& entry, int panelAcross, int panelDown);

class TGLMOD : public TLinkBase {
public:
    static constexpr int PayloadSize = 256;
    // 'W', bank, 3 offset bytes and a full 256-byte block.
    static constexpr int CommandBufferSize = 5 + BankBlockSize;
    static constexpr int FrameBufferSize = CommandBufferSize + 8;
    static constexpr int OpenWaitMs = 15000;  // longest wait for a late open acknowledgement
    // Poll intervals: between transfers, while opening a bank, for blocks and bank lists.
    static constexpr int IdlePollMs = 200;
    static constexpr int OpenPollMs = 100;
    static constexpr int BlockPollMs = 50;

    TGLMOD();
    TGLMOD(const TGLMOD&) = delete;
    TGLMOD& operator=(const TGLMOD&) = delete;

    // ---- Settings (the main window writes these before each action) ----
    int Bank = 1;  // 1..17 for the next bank command
    int PanelAcross = 1;
    int PanelDown = 1;
    int BankCapacity = BankCapacityBytes;
    int PollInterval = IdlePollMs;  // ms

    uint8_t CommandBytes[CommandBufferSize] = {};
    int CommandLength = 1;
    uint8_t ExpectedHeader[5] = {};
    uint8_t Payload[PayloadSize] = {};

    // ---- The link ----
    int Connect();     // 0 usable, 1 not
    void Disconnect();  // closes the serial port; nothing on LAN
    void ResetLinkDefaults();
    void SendBlockFrame();
    bool Transact();
    bool ReadReply();
    bool WaitReply();
    // Finds the expected header in the last reply, checks the sum, copies the data
    // into Payload. False with last error 20 when absent, wrong, incomplete or empty;
    // ReplyDamaged when the reply was there but failed its sum or was cut.
    bool ExtractBlockData(int& length);

    // ---- Banks ----
    int BuildBankHeader(uint8_t* dest, TMemoryStream* stream, int32_t dosDate, const std::string& fileName);
    static BankEntry DecodeBankHeader(const uint8_t* header);
    bool SendBankHeader(TMemoryStream* stream, int32_t dosDate, const std::string& fileName);
    // 0 opened, 1 no reply, 2 refused, 3 time-out, -1 nothing to write.
    int OpenBank(TMemoryStream* stream, int32_t dosDate, const std::string& fileName);
    bool WriteBlock(uint32_t offset, int count, TMemoryStream& stream);
    bool CommitBank(TMemoryStream* stream, int32_t dosDate, const std::string& fileName);
    bool ReadBlockToStream(TMemoryStream& stream, uint32_t offset, int count);
    bool ReadBlock(int bankByte, uint32_t offset, int count);
    // Headers the last ReadBankList got (a bank that did not answer, or answered
    // garbled, shows as empty in its lists: callers tell it from an empty bank by these).
    int BanksRead = 0;
    std::vector<bool> BankAnswered;  // one a bank of the last list
    // Uploads the stream into Bank; no stream erases it.
    bool SendFile(TMemoryStream* stream, const std::string& fileName, int32_t dosDate);
    bool ReceiveFile(TMemoryStream& stream);
    // Banks 1..16 (or 17 alone) into one name and one info line each; empty lines
    // for empty or silent banks. cleared, when given, is only cleared.
    bool ReadBankList(std::vector<std::string>* cleared, std::vector<std::string>& names, bool namesBankOnly,
                      std::vector<std::string>& info);

protected:
    bool ReadLinkReply(bool) override { return ReadReply(); }

private:
    int BuildBlockFrame();
    void SetCommand(const uint8_t* bytes, int length);
    bool RetriedExchange(const TReplyForm& form, bool (*accepted)(const TGLMOD&));
    void ShowProgress(int value);
    void EndTransfer();

    uint8_t frame_[FrameBufferSize] = {};
    TReplyForm form_;  // the reply form of Transact's tries
};

// The program-bank link of the application.
extern TGLMOD* GLMOD;
