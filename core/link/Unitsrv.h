#pragma once
// The device link: reaches the display controller and its boards over the
// serial port or the LAN socket, sends the frames, waits for and reads replies.
// Everything runs on the GUI thread; waits pump the message loop.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Configuration.h"
#include "LinkBase.h"
#include "LinkFrames.h"
#include "Platform.h"

class TMemoryStream;

class TSA : public TLinkBase {
public:
    static constexpr int FrameBufferSize = 1024;
    static constexpr int CommandBufferSize = 256;
    static constexpr int DataBufferSize = 512;
    // Room a destination of ExtractReplyData needs (longest data + terminating 0).
    static constexpr int ReplyDataSize = 1020;

    static constexpr int LanPollMs = 250;
    static constexpr int SerialPollMs = 100;
    static constexpr int FastPollMs = 20;

    TSA();
    ~TSA() override;  // closes nothing
    TSA(const TSA&) = delete;
    TSA& operator=(const TSA&) = delete;

    // ---- Link state (the main window writes these before each action) ----
    int BaudRate = 9600;
    int TargetAddress = NoAddress;
    int FrameAddress = NoAddress;
    bool Abort = false;

    uint8_t FrameBuffer[FrameBufferSize] = {};
    uint8_t CommandBytes[CommandBufferSize] = {};
    int CommandLength = 0;
    uint8_t DataBytes[DataBufferSize] = {};
    int DataLength = 0;
    int FileSlot = 0;  // slot of the file transfer under way

    // The panel font's character map with 0xA7 kept as itself, and its inverse (the
    // lowest code wins where codes share a glyph). Text frames do not use them: they
    // carry the editor's bytes unchanged.
    std::array<uint8_t, 256> CharTable{};
    std::array<uint8_t, 256> CharTableInverse{};
    void BuildCharTables();

    // ---- Connection and replies ----
    bool Connect();
    void Disconnect();             // closes the serial port; nothing on LAN
    bool ReadReply(bool fast);
    bool WaitReply(bool fast);
    // Socket error handler of the same effect as the main window's: clears the code.
    void SocketError(int& errorCode);

    // ---- Text-line frames ----
    int FormatTextLine(uint8_t* buffer, const std::string& text, bool blink, int digit1, int digit2,
                       int lineCode);
    void SendTextLine(const std::string& text, int lineCode, bool blink, int digit1, int digit2);

    // ---- Command frames (built in FrameBuffer from the fields above) ----
    // Each returns the frame length; the command and data buffers always fit the frame buffer.
    int BuildDataFrame();     // 04 04 A 02 command data 03 X
    int BuildCommandFrame();  // 04 04 A 02 command 03 X
    int BuildCodeFrame();     // 04 04 A 02 command[0] data 03 X
    int BuildLoaderFrame();   // 04 04 A command S
    void SendDataFrame();
    void SendCommandFrame();
    void SendCodeFrame();
    void SendLoaderFrame();
    // Transactions: send, wait, retry; false with last error 10 when unanswered.
    bool TransactDataFrame();
    bool TransactCommand();
    bool TransactCodeFrame();
    bool TransactLoaderFrame(uint8_t expected);
    // The frame build makes, sent after dropping stale input, and a reply waited for
    // but not judged (the firmware loader's frames).
    bool SendAndAwait(int (TSA::*build)(), bool fast);
    // The frame build makes, sent after dropping stale input; its reply is not waited for.
    void SendWithoutWait(int (TSA::*build)());
    // Copies a data reply's data (up to a 03) into dest (ReplyDataSize bytes, 0-terminated)
    // and checks its XOR. length, when given, gets the number of data bytes.
    bool ExtractReplyData(uint8_t* dest, int* length = nullptr);
    // Fills the command bytes (and clears the data).
    void SetCommand(const std::string& bytes);
    void SetData(const uint8_t* bytes, int length);

    // ---- Controller commands ----
    bool SetClock();
    std::optional<TDateParts> ReadClock();
    bool ReadStatus(ControllerStatus& status);
    bool SendFanTest(int n);
    bool SendTestPattern(int kind, int value);
    int ReadSetupParameter();  // -1 on failure
    bool WriteSetupParameter(int value);
    bool ReadConfiguration(DisplayConfiguration& config);
    bool SendConfiguration(const DisplayConfiguration& config);
    std::string ReadVersion();
    std::string ReadVersionAt(int address);
    std::string ReadSubBoardVersion(int address, int subBoard);
    int ReadPlayState();
    void SendSimulatedTimingRecord();
    static bool ConfigurationsDiffer(const DisplayConfiguration& a, const DisplayConfiguration& b);

    // ---- File slots (Unitsrv_files.cpp) ----
    bool SendFile(TMemoryStream& stream, int slot);
    bool BeginFile();
    bool WriteFileBlock(TMemoryStream& stream, int n);
    bool FinishFile(TMemoryStream& stream);

    // ---- Firmware loader (Unitsrv_loader.cpp) ----
    bool EnterLoader();
    bool LeaveLoader();
    bool ProbeLoader();
    bool UpdateMainBoardFirmware(const std::string& path, bool powerBoard, TProgress* progress);
    bool UpdateSubBoardFirmware(const std::string& path, bool wakeUp, TProgress* progress);
    // What the operator is told when an update failed with LinkFileNotRead.
    static std::string FileNotReadText(const std::string& path);

    // The form the reply to the next transaction's tries has (used once; then any).
    void ExpectReply(const TReplyForm& form) { form_ = form; }

protected:
    bool ReadLinkReply(bool fast) override { return ReadReply(fast); }

private:
    using TTransaction = bool (TSA::*)();
    bool Transact(int (TSA::*build)(), bool fast, int pauseMs, int expected);
    // A command answered by an acknowledgement: false with 30 on any other reply.
    bool Command(int address, const std::string& command, TTransaction transact, const uint8_t* data = nullptr,
                 int dataLength = 0);
    // A query answered by a data reply: its data into data. False with 30 when the
    // reply is no data reply, fails its check or brings fewer than minLength bytes
    // (ReplyDamaged tells a reply that failed its check or was cut). The answer comes
    // from the unit asked: a data reply with another address is stale. With exactLength,
    // the answer is the data reply of exactly that many bytes: any other input is stale;
    // with noZero, its data holds no 00.
    bool Query(int address, const std::string& command, TTransaction transact, int minLength, std::string& data,
               int exactLength = -1, bool noZero = false);

    // The form of the next transaction's reply, and takes it (leaving any).
    TReplyForm TakeForm();
    TReplyForm form_;
    // From EnterLoader to LeaveLoader (or the next connect): the units are in the loader's state.
    std::optional<TLoaderState> inLoader_;
};

// The device link of the application.
extern TSA* SA;

// Reply time-out for an action: the base, plus 2000 ms when SA is on LAN.
int LinkTimeout(int baseMs);
