#pragma once
// What the device link and the program-bank link share: the link settings, the
// line (serial port or LAN socket, chosen when the link connects), the reply wait
// and read, the discarding of stale input, the guard against an operation started
// from inside another's wait, and the wire trace.
#include <cstdint>
#include <functional>
#include <string>

#include "ClientSocket.h"
#include "LinkFrames.h"
#include "LinkIO.h"
#include "Ncomm32.h"
#include "Platform.h"

// Last-error codes of both links; 41 means one thing on each.
enum LinkErrorCode : int {
    LinkSuccess = 0,
    LinkPortNotOpened = 1,       // the serial port did not open
    LinkNoReply = 10,            // no reply within the tries (device link: or a clock reply that does not decode)
    BankLinkBadData = 20,        // bank link: "GD" header not found, wrong sum, or no data
    LinkWrongReply = 30,         // device link: a reply came but is not the expected one
    LinkWrongFirmware = 40,      // device link: firmware file not for this board
    LinkStopped = 41,            // device link: firmware transfer stopped by the abort flag
    BankLinkHeaderNotRead = 41,  // bank link, ReceiveFile: the bank header was not read
    BankLinkWriteFailed = 42,    // bank link, SendFile: a block write failed
    BankLinkOpenFailed = 43,     // bank link, SendFile: opening refused, timed out or unanswered
    BankLinkCommitFailed = 44,   // bank link, SendFile: commit not acknowledged
    LinkBusy = 50,               // refused: started from inside another operation's wait
};

// What a link does differently on one kind of line.
struct TLineRules {
    int PollMs = 0;                 // reply poll interval
    int FastPollMs = 0;             // the fast one (file slots, power-board update)
    bool PauseAfterFrames = false;  // sleep LanSendPause after every framed send
    int ExtraTimeoutMs = 0;         // what LinkTimeout adds to a base reply time-out
};

class TLinkBase {
public:
    static constexpr int ReplyBufferSize = 1024;
    static constexpr int PumpEveryMs = 1500;   // a long wait pumps about this often
    static constexpr int PumpAtStartMs = 300;  // a wait after an earlier one pumps at once from this

    TLinkBase(const TLinkBase&) = delete;
    TLinkBase& operator=(const TLinkBase&) = delete;

    // ---- Link settings (the main window writes these before each action; each
    // link's constructor sets its own defaults) ----
    TNComm32 Comm;
    int ComPort = 0;
    uint8_t LanFlag = 0;  // 1 LAN socket, 0 serial port
    std::string IpAddress;
    int TcpPort = 0;
    TClientSocket* Socket = nullptr;  // the main window's, not owned
    TProgress* Progress = nullptr;    // not owned
    int Tries = 2;
    int ReplyTimeout = 0;  // ms
    int LanSendPause = 0;  // ms after every framed socket send
    int LastError = LinkSuccess;

    // What the last reply read brought.
    uint8_t ReplyBuffer[ReplyBufferSize] = {};
    int ReplyLength = 0;

    int BytesWaiting();
    // Whether the line the settings name is open (the serial port, or the socket connected).
    bool LineOpen();
    // Reads and drops everything waiting.
    void DrainInput();
    // Framed send: then the send pause where the line has one.
    void SendFrame(const uint8_t* frame, int length);
    // Unframed send (text lines): no pause.
    void SendRaw(const uint8_t* bytes, int length);
    // True when the last reply brought byte index and it is value.
    bool ReplyHas(int index, uint8_t value) const { return ReplyLength > index && ReplyBuffer[index] == value; }
    // The rules of the line in use.
    const TLineRules& Rules() { return Line().rules; }

protected:
    // traceName names the link in the wire trace.
    TLinkBase(const char* traceName, const TLineRules& serialRules, const TLineRules& lanRules);
    virtual ~TLinkBase();

    // Chooses the line from the settings, opens it and drops what waits on it.
    bool OpenLine();
    void CloseLine();
    // The serial port whatever the settings say (the simulated timing record).
    void SendOnSerialPort(const uint8_t* bytes, int length);

    // The guard: an operation started while a link's wait pumps messages (a timer or
    // a click run from inside the wait) is refused with LinkBusy before it touches
    // anything, so the operation under way keeps the line, its buffers and its reply.
    // The two links share the line, so the guard holds across both.
    bool Refused();
    // The message pump of the links' waits; the pumping link's last error survives
    // whatever a refused call inside the pump left in it.
    void Pump();

    // Polls until the bytes waiting stop growing for one interval (a complete reply),
    // the reply time-out runs out or *abort is set. pumpCounter is the pumping rule's
    // counter: pumped when it reaches PumpEveryMs, and at the first poll when it is
    // PumpAtStartMs or more.
    bool WaitQuiet(int intervalMs, int& pumpCounter, const bool* abort);
    // Clears the reply buffer, waits as WaitQuiet, then reads what waits (at most the
    // buffer) into it. False with LinkNoReply when nothing came.
    bool ReadQuietReply(int intervalMs, int& pumpCounter, const bool* abort);
    // The link's own reply read.
    virtual bool ReadLinkReply(bool fast) = 0;
    // Stale input dropped (there are no request ids: a late answer to an earlier
    // frame is not this one's), the frame sent, a reply read but not judged.
    bool SendAndRead(const uint8_t* frame, int length, bool fast);
    // A transaction: up to Tries rounds of SendAndRead until a reply comes that
    // accepted (when given) takes; pauseMs between rounds. False with LinkNoReply.
    bool Exchange(const uint8_t* frame, int length, bool fast, int pauseMs,
                  const std::function<bool()>& accepted = nullptr);

private:
    struct TLine {
        TLinkTransport* transport;
        TLineRules rules;
    };
    // The line of the link's last connect, as long as no link has connected since;
    // otherwise the one the settings name (a link may talk on a line that the other
    // link opened: the names file goes through the bank link after a device-link connect).
    TLine& Line();
    TLine& NamedLine();
    void Trace(const char* direction, const uint8_t* bytes, int count);

    const char* traceName_;
    TSerialTransport serial_;
    TLanTransport lan_;
    TLine serialLine_, lanLine_;
    TLine* chosen_ = nullptr;
    unsigned chosenAt_ = 0;

    // Shared by every link of the process, as the port handle and the socket are.
    static inline int pumping_ = 0;
    static inline unsigned connects_ = 0;
};
