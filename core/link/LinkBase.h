#pragma once
// What the device link and the program-bank link share: the link settings, the
// line (serial port or LAN socket, chosen when the link connects), the exchange (the
// reply wait and read: every read cut into replies by the assembler, each reply handed
// to the owed-try ledger, which says what it answered), the discarding of stale input,
// the guard against an operation started from inside another's wait, and the wire trace.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ClientSocket.h"
#include "LinkFrames.h"
#include "LinkIO.h"
#include "LinkLedger.h"
#include "LinkReplies.h"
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
    LinkFileNotRead = 45,        // device link: the firmware file cannot be read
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
    // The milliseconds the links have waited and paused since the last pump, one count
    // for both links and all of an operation's requests: an operation of many short
    // waits pumps as often as one long wait.
    static inline int PumpCounter = 0;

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
    // A sleep of the link's own (a send pause, the pause before a retry): it counts
    // toward the pumping, and pumps first where it would carry the count past PumpEveryMs.
    void Pause(int ms);

    // Polls until the bytes waiting stop growing for one interval (a complete reply),
    // the time left (the reply time-out when not given) runs out or *abort is set.
    // pumpCounter is the pumping rule's counter: pumped when it reaches PumpEveryMs,
    // and at the first poll when it is PumpAtStartMs or more.
    bool WaitQuiet(int intervalMs, int& pumpCounter, const bool* abort, int* remainingMs = nullptr);
    // Clears the reply buffer and waits as WaitQuiet for the answer to the request under
    // way: every read goes through the reply assembler, and the reply handed over (from
    // index 0 of the reply buffer) is one whole reply that paid one of this request's
    // tries, or, when none did, one that came while it waited and fits nothing owed (a
    // wrong answer, ReplyMatched false). A frame in progress when the time is up is
    // waited for up to half a time-out more. Outside a request the bytes read are
    // handed over as they came. False with LinkNoReply when nothing came.
    bool ReadQuietReply(int intervalMs, int& pumpCounter, const bool* abort);
    // The link's own reply read.
    virtual bool ReadLinkReply(bool fast) = 0;
    // The reply handed over paid one of this request's tries (else it fits nothing owed).
    bool ReplyMatched() const { return replyMatched_; }
    // Stale input dropped, the frame sent, a reply read but not judged.
    bool SendAndRead(const uint8_t* frame, int length, bool fast, const TReplyForm& form = TReplyForm{});
    // A frame sent whose reply is not waited for: it still owes one.
    void SendOwing(const uint8_t* frame, int length, const TReplyForm& form = TReplyForm{});
    // A transaction: up to Tries rounds of sending and reading until a reply comes that
    // accepted (when given) takes; pauseMs between rounds. False with LinkNoReply.
    // The replies carry no request number, so the link keeps every try it sent until
    // its reply came or it is lost for certain, and each reply pays the oldest owed try
    // whose form it fits (the controller answers one frame at a time, in order): a
    // reply that pays an earlier request's try is dropped; one that pays a try of this
    // request is its answer, also when an earlier try's late answer; when that came
    // during the pause, the retry is not sent.
    bool Exchange(const uint8_t* frame, int length, bool fast, int pauseMs, const TReplyForm& form,
                  const std::function<bool()>& accepted = nullptr);
    // Frames whose replies are waited for but not judged (the firmware loader): while
    // one of these lives, no frame goes before theirs to get the line in step (their
    // timing is the loader's), but their tries still owe replies.
    class TUnjudged {
    public:
        TUnjudged() { ++unjudged_; }
        ~TUnjudged() { --unjudged_; }
        TUnjudged(const TUnjudged&) = delete;
        TUnjudged& operator=(const TUnjudged&) = delete;
    };
    // Units in the loader's state (after "H" and before "H0", and in the loader probe)
    // answer only the loader's frames and version queries. While one of these lives, the
    // link gets back in step by the controller's version query alone; with framesOfItsOwn
    // false (the probe, which a controller stuck in its loader answers alone), by no frame:
    // the request goes out as it stands and its replies pay the owed tries in order.
    class TLoaderState {
    public:
        explicit TLoaderState(bool framesOfItsOwn = true) : before_(loaderState_) {
            loaderState_ = framesOfItsOwn ? LoaderVersionQuery : LoaderNoFrame;
        }
        ~TLoaderState() { loaderState_ = before_; }
        TLoaderState(const TLoaderState&) = delete;
        TLoaderState& operator=(const TLoaderState&) = delete;

    private:
        int before_;
    };
    // The step of the settling's drain.
    static constexpr int SettleStepMs = 50;
    // Makes *abort cut the settling short (the device link's abort flag).
    void SetAbortFlag(const bool* abort) { abort_ = abort; }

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
    // Reads and drops what waits (its replies still pay what they owe); the bytes read.
    int DropWaiting();
    // Reads what waits into the assembler.
    int ReadInput();
    // Input waiting before a retry: read after one poll and judged (a reply not yet
    // complete then is left to the retry's own read).
    bool TakeWaiting(bool fast);
    // A new request: nothing of its own has come yet (judged false: the resync's).
    void BeginRequest(bool judged = true);
    // A frame went out at sentAt that awaits a reply of that form: it owes one.
    void Owe(int64_t sentAt, const TReplyForm& form);
    // The replies the assembler cut go to the ledger; this request's answers are kept.
    void Deliver(std::vector<TReplyUnit>& units);
    // The frame in progress broke off (nothing more came for half a time-out).
    void BreakOffIfStale(int64_t now);
    // Moves the best answer of this request into the reply buffer (matchedOnly: only one
    // that paid a try of this request).
    bool TakeAnswer(bool matchedOnly = false);
    // The line was connected anew: what the old connection owed never comes.
    void ForgetConnection();
    // A wait ended without the reply it waited for.
    void GaveUp();
    // Before a judged transaction that no owed try's reply can be taken for, when the line
    // has shown lateness and earlier tries still owe replies: reads until the ledger's
    // settling is over. Nothing is forgotten: what is still owed is paid by the replies
    // when they come.
    void Settle();
    // Before a judged transaction, when tries are still owed whose replies this request's
    // could be taken for (replies lost, a unit that never answers, or still to come): the
    // ledger's resync frame goes out first. When its reply comes, every try sent before
    // the one it pays is lost (the controller answers in order). At most one such
    // exchange for each request left unanswered, within the tries; false when the line is
    // still out of step after them: the request then fails unsent. In the loader's state
    // the frame is the controller's version query, or none (TLoaderState).
    bool Resync(bool fast, const TReplyForm& request);
    static constexpr int ResyncPauseMs = 300;  // between its tries, as the bank link's

    const char* traceName_;
    TSerialTransport serial_;
    TLanTransport lan_;
    TLine serialLine_, lanLine_;
    TLine* chosen_ = nullptr;
    unsigned chosenAt_ = 0;

    bool replyMatched_ = false;
    bool waitForFrame_ = true;  // a wait that ends inside a frame waits for its rest
    const bool* abort_ = nullptr;
    bool abortFlag_() const { return abort_ && *abort_; }

    // Shared by every link of the process, as the port handle and the socket are.
    static inline int pumping_ = 0;
    static inline unsigned connects_ = 0;
    static inline int unjudged_ = 0;
    enum { LoaderNone, LoaderVersionQuery, LoaderNoFrame };
    static inline int loaderState_ = LoaderNone;
    static inline TOwedLedger ledger_;
    static inline TReplyAssembler assembler_;
    static inline int breakMs_ = 0;  // quiet that breaks off a frame in progress
    // The answers of the request under way, in the order they came.
    struct TAnswer {
        TReplyUnit unit;
        bool matched;
    };
    static inline std::deque<TAnswer> answers_;
    static inline uint64_t connection_ = 0;  // the line's connection last used (0: none told)
    // The line last opened: the serial port's number, -1 for the LAN socket.
    static constexpr int NoLine = -2;
    static inline int line_ = NoLine;
};
