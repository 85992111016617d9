#pragma once
// What the device link and the program-bank link share: the link settings, the
// line (serial port or LAN socket, chosen when the link connects), the reply wait
// and read, the discarding of stale input, the guard against an operation started
// from inside another's wait, and the wire trace.
#include <cstdint>
#include <deque>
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

// What the operator is told when an action got no usable answer: silence, or
// replies that came but were damaged (failed their check or were cut).
const char* NoAnswerMessage(bool damaged);
// A failure's own text, and on a line of its own the damaged-replies sentence when
// replies came damaged.
std::string WithDamageNote(const std::string& text, bool damaged);

// How many replies the bytes of one read hold: each framed reply (a command-frame
// data reply up to its check byte, a "GD" reply by its length) is one, and outside
// frames every acknowledgement-like byte (06, 15, 09, 11) is one; other bytes make
// one reply where nothing else counted. 0 only for no bytes.
int CountReplies(const uint8_t* bytes, int count);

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
    // The last operation's reply came but failed its check (or was cut): the line
    // damages replies, where LinkNoReply says nothing came.
    bool ReplyDamaged = false;
    // A reply came damaged since the flag was last cleared (a device action clears it
    // when it starts): a failed action tells so, whichever of its replies it was.
    bool DamageSeen = false;
    void NoteDamaged(bool damaged) {
        ReplyDamaged = damaged;
        DamageSeen = DamageSeen || damaged;
    }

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
    // the time left (the reply time-out when not given) runs out or *abort is set.
    // pumpCounter is the pumping rule's counter: pumped when it reaches PumpEveryMs,
    // and at the first poll when it is PumpAtStartMs or more.
    bool WaitQuiet(int intervalMs, int& pumpCounter, const bool* abort, int* remainingMs = nullptr);
    // Clears the reply buffer, waits as WaitQuiet, then reads what waits (at most the
    // buffer) into it. Input that ReplyFits turns down is stale: dropped, and the wait
    // goes on for the rest of the time-out. False with LinkNoReply when nothing fitting came.
    bool ReadQuietReply(int intervalMs, int& pumpCounter, const bool* abort);
    // The link's own reply read.
    virtual bool ReadLinkReply(bool fast) = 0;
    // Whether what the last read brought can be the answer to the request under way
    // (its form and length where the request fixes them, the unit that sent it). May
    // move the answer to the front of the reply buffer. The replies carry no request
    // number: this and the count of owed replies below are all that tell a late answer
    // to an earlier request from this one's.
    virtual bool ReplyFits() { return true; }
    // Stale input dropped, the frame sent, a reply read but not judged.
    bool SendAndRead(const uint8_t* frame, int length, bool fast);
    // A transaction: up to Tries rounds of sending and reading until a reply comes that
    // accepted (when given) takes; pauseMs between rounds. False with LinkNoReply.
    // The replies carry no request number, so the link counts them: every frame sent
    // owes one reply, and a reply pays the oldest try still owed. A transaction first
    // settles what earlier ones still owe (their replies come now and are dropped);
    // within it, an earlier try's late answer is taken: before the retry is sent when
    // it came during the pause, else by the retry's read.
    bool Exchange(const uint8_t* frame, int length, bool fast, int pauseMs,
                  const std::function<bool()>& accepted = nullptr);
    // Frames whose replies are waited for but not judged (the firmware loader): while
    // one of these lives, nothing settles before a frame (their timing is the loader's),
    // but their tries still owe replies, settled by the next judged transaction.
    class TUnjudged {
    public:
        TUnjudged() { ++unjudged_; }
        ~TUnjudged() { --unjudged_; }
        TUnjudged(const TUnjudged&) = delete;
        TUnjudged& operator=(const TUnjudged&) = delete;
    };
    // Makes *abort cut the settling short (the device link's abort flag).
    void SetAbortFlag(const bool* abort) { abort_ = abort; }

    // The step of the settling's drain: input that stops growing for one step is
    // one read, counted for what it pays.
    static constexpr int SettleStepMs = 50;
    // Owed replies chased by one settling at most (the loader switch sends 8 frames).
    static constexpr int MaxOwedChased = 8;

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
    // Reads and drops what waits; the number of bytes dropped.
    int DropWaiting();
    // Input waiting before a retry: read and judged after one poll (a reply not yet
    // complete then is left to the retry's own read).
    bool TakeWaiting(bool fast);
    // A frame is sent that awaits a reply: it owes one.
    void Owe(int64_t sentAt);
    // Bytes just read: the replies they hold pay the oldest tries owed, and a reply
    // that comes after its try's wait ended shows how late this line answers.
    void Received(const uint8_t* bytes, int count);
    // Before a judged transaction, when earlier tries still owe replies: drops input
    // until every owed reply came, or the line has been quiet (since the last reply or
    // the last wait given up) for the longest lateness shown plus half a time-out.
    // Bounded: a line that never falls quiet is left after as many such spans as
    // replies were chased, plus one. What is still owed then is forgotten.
    void Settle();

    const char* traceName_;
    TSerialTransport serial_;
    TLanTransport lan_;
    TLine serialLine_, lanLine_;
    TLine* chosen_ = nullptr;
    unsigned chosenAt_ = 0;

    const bool* abort_ = nullptr;

    // Shared by every link of the process, as the port handle and the socket are.
    static inline int pumping_ = 0;
    static inline unsigned connects_ = 0;
    static inline int unjudged_ = 0;
    // The tries whose replies have not come yet, oldest first: when each was sent,
    // when its wait ended (or will end), its time-out.
    struct TOwedTry {
        int64_t sentAt;
        int64_t dueBy;
        int timeoutMs;
    };
    static inline std::deque<TOwedTry> owed_;
    static inline int64_t lastReplyAt_ = -1;   // when the last reply was read
    static inline int64_t lastGiveUpAt_ = -1;  // when a wait last ended without a reply
    static inline int latenessMs_ = 0;         // the longest a late reply took from its send
};
