#pragma once
// The program-bank link: a second link to the controller, only for its program
// banks. Own serial component (same process-wide port handle as the device link),
// the main window's socket, "GA" requests closed by an 8-bit sum and "GD" data replies.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BankFormat.h"
#include "ClientSocket.h"
#include "Ncomm32.h"
#include "Platform.h"

class TMemoryStream;

// Last-error codes of the bank link.
enum BankLinkError : int {
    BankLinkSuccess = 0,
    BankLinkPortNotOpened = 1,
    BankLinkNoReply = 10,
    BankLinkBadData = 20,        // "GD" header not found, wrong sum, or no data
    BankLinkHeaderNotRead = 41,  // ReceiveFile: the bank header was not read
    BankLinkWriteFailed = 42,    // SendFile: a block write failed
    BankLinkOpenFailed = 43,     // SendFile: opening refused, timed out or unanswered
    BankLinkCommitFailed = 44,   // SendFile: commit not acknowledged
};

constexpr int BankHeaderSize = 256;
constexpr int BankBlockSize = 256;
constexpr int NamesTableBank = 17;
constexpr uint32_t BankHeaderOffset = 0xFFFFFF;  // read offset that returns a bank's header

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

class TGLMOD {
public:
    static constexpr int ReceiveBufferSize = 1024;
    static constexpr int PayloadSize = 256;
    // 'W', bank, 3 offset bytes and a full 256-byte block.
    static constexpr int CommandBufferSize = 5 + BankBlockSize;
    static constexpr int FrameBufferSize = CommandBufferSize + 8;
    static constexpr int OpenWaitMs = 15000;  // longest wait for a late open acknowledgement

    TGLMOD();
    TGLMOD(const TGLMOD&) = delete;
    TGLMOD& operator=(const TGLMOD&) = delete;

    // ---- Settings (the main window writes these before each action) ----
    TNComm32 Comm;
    int ComPort = 2;
    uint8_t LanFlag = 0;  // 1 LAN socket, 0 serial port
    std::string IpAddress;
    int TcpPort = 0;
    TClientSocket* Socket = nullptr;  // not owned
    TProgress* Progress = nullptr;    // not owned
    int Bank = 1;                     // 1..17 for the next bank command
    int PanelAcross = 1;
    int PanelDown = 1;
    int BankCapacity = BankCapacityBytes;
    int Tries = 2;
    int ReplyTimeout = 2000;  // ms
    int PollInterval = 200;   // ms
    int LanSendPause = 600;   // ms after every socket send
    int LastError = BankLinkSuccess;

    uint8_t CommandBytes[CommandBufferSize] = {};
    int CommandLength = 1;
    uint8_t ReceiveBuffer[ReceiveBufferSize] = {};
    int ReceivedCount = 0;
    uint8_t ExpectedHeader[5] = {0x04, 0x04, '0', 'G', 'D'};
    uint8_t Payload[PayloadSize] = {};

    // ---- The link ----
    int Connect();     // 0 usable, 1 not
    void Disconnect();  // closes the serial port; nothing on LAN
    void ResetLinkDefaults();
    void SendBlockFrame();
    bool Transact();
    bool ReadReply();
    bool WaitReply();
    void DrainInput();
    int BytesWaiting();
    // Finds the expected header in the last reply, checks the sum, copies the data
    // into Payload. False with last error 20 when absent, wrong, incomplete or empty.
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
    // Uploads the stream into Bank; no stream erases it.
    bool SendFile(TMemoryStream* stream, const std::string& fileName, int32_t dosDate);
    bool ReceiveFile(TMemoryStream& stream);
    // Banks 1..16 (or 17 alone) into one name and one info line each; empty lines
    // for empty or silent banks. cleared, when given, is only cleared.
    bool ReadBankList(std::vector<std::string>* cleared, std::vector<std::string>& names, bool namesBankOnly,
                      std::vector<std::string>& info);

private:
    void SetCommandBytes(const uint8_t* bytes, int length);
    bool RetriedExchange(bool (*accepted)(const TGLMOD&));
    void ShowProgress(int value);
    void EndTransfer();

    uint8_t frame_[FrameBufferSize] = {};
};

// The program-bank link of the application.
extern TGLMOD* GLMOD;
