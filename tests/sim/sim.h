#pragma once
// Controller simulator: plays the display controller on 127.0.0.1 (TCP) and on
// a pseudo-terminal, in its own thread. It splits the byte stream into frames
// from the wire tables (command frames 04 04 A 02 .. 03 X, sum frames 04 04 A
// body S, text lines 02 .. 0A), records them, and answers through handlers:
// the ones added with AddHandler first, then the built-in controller commands.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

enum class SimFrameKind { Command, Sum, TextLine, Garbage };

struct SimFrame {
    SimFrameKind kind = SimFrameKind::Garbage;
    std::string raw;       // the frame as received
    uint8_t address = 0;   // address byte (command and sum frames)
    std::string body;      // command: between 02 and 03; sum: between A and S; text: between 02 and 0A
    bool checkOk = true;   // XOR (command) or 8-bit sum (sum frame) matched
    bool tty = false;      // came on the pseudo-terminal
    uint32_t baud = 0;     // the tty's speed when it came (0 on TCP)
    int connection = -1;   // TCP connection number (-1 on the tty)
};

// A handler returns the reply bytes ("" = handled, no reply) or nothing to pass
// the frame on. Handlers run on the simulator thread with its lock held: they may
// call the simulator's methods, but must not wait for a thread that does.
using SimHandler = std::function<std::optional<std::string>(const SimFrame&)>;

// What the controller does with one frame. The controller takes one frame at a time, in
// order: it takes a frame when it has arrived and the answer before has wholly gone out
// (every part, and its duplicate if any).
struct SimFault {
    int stallMs = 0;              // the controller stalls this long before it takes the frame
    int lateMs = 0;               // then answers this long after taking it (on top of SetLate /
                                  // SetLateInLinkTime)
    bool lostFrame = false;       // the frame never reaches the controller: not worked, no answer,
                                  // takes no time (not recorded as answered; still in Frames())
    bool lostReply = false;       // worked (its effect on the state happens), answer never sent
    std::vector<int> partGapsMs;  // the answer goes out in partGapsMs.size()+1 parts with these
                                  // gaps; cut points spread evenly (a 1-byte answer is never cut)
    int duplicateAfterMs = -1;    // the whole answer goes out again this long after it ended (-1 none)
    bool badCheck = false;        // the answer's check byte (its last byte; for a 1-byte ack:
                                  // nothing) is spoiled
};
// Called with the frame and its index: frames counted from 0 since SetFaults (or
// ClearRecords), each answered or lost frame taking one index. The handlers must not
// work a lost frame, so the script is asked before they run, with the index the frame
// gets if it is answered; a frame that then has no answer keeps no fault and takes no
// index (the next frame is asked with the same index). A lost frame takes its index
// whether or not it would have been answered. Keep scripts plain functions of the
// frame and the index. Runs on the simulator thread with its lock held.
using SimFaultScript = std::function<SimFault(const SimFrame&, int index)>;

// Seeded random faults: the same seed gives the same faults frame by frame.
struct SimFaultRanges {
    int lateMinMs = 0, lateMaxMs = 0;         // lateness drawn uniformly per frame
    double lostFrame = 0, lostReply = 0;      // probabilities per frame
    double duplicate = 0;                     // probability; gap drawn in 0..duplicateGapMaxMs
    int duplicateGapMaxMs = 0;
    double split = 0;                         // probability; parts 2..maxParts, gaps 0..partGapMaxMs
    int maxParts = 3, partGapMaxMs = 0;
    double badCheck = 0;                      // probability
    int stallMs = 0;                          // one stall of this length (0: none) ...
    int stallWithinFrames = 0;                // ... before a frame index drawn in 0..stallWithinFrames-1
};

class TControllerSim {
public:
    TControllerSim();
    ~TControllerSim();
    TControllerSim(const TControllerSim&) = delete;
    TControllerSim& operator=(const TControllerSim&) = delete;

    // Listens on 127.0.0.1 (port 0: a free one). Returns the port, 0 on failure.
    int StartTcp(int port = 0);
    // Opens a pseudo-terminal; returns the slave's path, "" on failure.
    std::string StartPty();
    void Stop();

    // Tried before the built-in handlers, most recent first.
    void AddHandler(SimHandler handler);

    // ---- Behaviour ----
    // The controller works on one frame at a time: a frame's answer is due its
    // lateness after the answer before it went out, so a late answer delays the next.
    void SetSilent(bool on);           // record, answer nothing
    void SetIgnoreNext(int frames);    // stay silent for the next n answered frames
    void SetLate(int ms);              // answer after ms
    // Answer each frame after the ms this gives for it, on top of SetLate (real time;
    // empty: off). Runs on the simulator thread with its lock held.
    void SetLateFor(std::function<int(const SimFrame&)> delayMs);
    // A controller slower than the link's reply time-out, in the link's own (virtual)
    // time: every answer is held until ms of link time have passed since its frame.
    void SetLateInLinkTime(int ms);    // 0: off
    // The link's clock, fed by the test harness on every sleep of the link: first the
    // frames sent before the sleep are taken in (at the time they were sent), then the
    // answers due by now go out. In the link's time an answer goes out only here or in
    // WaitIdle, which the harness calls in the link's sleeps, never on its own between
    // two: a link that looks for input before and after one sleep sees the answer come
    // in that sleep, however quickly the simulator worked.
    void AdvanceLinkTime(int64_t nowMs);
    void SetTwoBursts(int gapMs);      // answer in two halves gapMs apart (0: off)
    void SetBadCheck(bool on);         // spoil the check byte of data replies
    void SetCloseOnFrame(bool on);     // close the TCP connection on the next frame

    // Per-frame faults (empty: none). Their times count in the link's time once the
    // test drives it (UseLinkTime, SetLateInLinkTime above 0, or any AdvanceLinkTime
    // call), in real time otherwise. A stall holds the controller even when its frame
    // is lost; a lost reply keeps the controller busy for its lateness. SetTwoBursts
    // and SetBadCheck still apply to a frame whose fault does not cut or spoil it.
    void SetFaults(SimFaultScript script);
    // The faults' times count in link time from the first frame on (a test whose first
    // frame may come before the link's first sleep).
    void UseLinkTime(bool on = true);
    // Draws each frame's fault from the seed and the frame's index alone, so it does
    // not matter how often or in which order a frame is asked for.
    static SimFaultScript RandomFaults(uint64_t seed, const SimFaultRanges& ranges);
    // One line per frame faulted so far, as a case of a literal script:
    //   case 3: return SimFault{.lateMs = 120, .badCheck = true};  // 04 04 91 02 4F 52 03 ..
    std::string FaultLog();
    // Answers (or parts of one) the controller has still to send for the frames it has
    // taken: 0 once everything it took has been answered. Call WaitIdle first so the
    // frames on their way are taken.
    size_t AnswersToCome();
    // Every answer wholly sent so far (its duplicates not counted), in order: the frame
    // it answers and the answer.
    std::vector<std::pair<std::string, std::string>> AnswersSent();

    // Called on the simulator thread, lock held, right after each reply is written to
    // the pseudo-terminal: a test reads it there, as a quick reader would (empty: off).
    void SetAfterTtyWrite(std::function<void()> hook);

    // ---- State the built-in commands keep ----
    std::string ConfigBlock();                 // 272 bytes
    void SetConfigBlock(const std::string& block);
    // The clock: 12 digits, ss mm hh DD MM YY. It stands at its default until it is
    // first set (here or by the clock command); from then on it runs from the digits
    // set, in link time when the test drives it (see SetFaults), else in real time.
    // Digits that are no date of years 2000..2099 stand as they were set.
    std::string ClockDigits();
    void SetClockDigits(const std::string& digits);
    void SetStatus(uint8_t b0, uint8_t b1, uint8_t b2);
    uint8_t SetupByte();                       // as last written (value | 0x80)
    void SetSetupByte(uint8_t b);
    void SetPlayState(uint8_t b);
    // The bank whose program runs (1..16), 0 when none: the text line "\xA7PRG" n runs
    // bank n, "\xA7PRG99" stops it.
    int ProgramRunning();
    // Version text of the unit at an address byte (absent: the unit is silent); the
    // controller at 0x91 answers "V 3.05" until told otherwise.
    void SetVersion(uint8_t addressByte, const std::string& text);
    void SetSubVersion(uint8_t addressByte, uint8_t subBoardByte, const std::string& text);

    // ---- Records ----
    std::vector<SimFrame> Frames();
    std::vector<std::string> TextLines();      // whole text-line frames, 02 .. 0A
    std::string Received();                    // every byte received, in order
    void ClearRecords();
    size_t FrameCount();
    // Waits until n frames have been recorded; false on time-out.
    bool WaitFrames(size_t n, int timeoutMs);
    // Waits until everything received has been answered and sent (nothing queued
    // on either side of the simulator; in the link's time, every answer due by the
    // link's time now); false on time-out. On the pseudo-terminal the
    // kernel passes bytes on a moment later: the wait also covers every byte the
    // process's serial port has written to this terminal since StartPty, and every
    // reply the simulator wrote is waiting for the reader before it counts as sent (in
    // the link's time, where nobody reads while the link sleeps, until the terminal's
    // input queue shows all of it).
    bool WaitIdle(int timeoutMs = 1000);

    // ---- Wire helpers for handlers ----
    static uint8_t Xor(const std::string& bytes, size_t from, size_t count);
    static uint8_t Sum8(const std::string& bytes, size_t count);
    // 04 04 A 02 'D' b data 03 X, X the XOR of A through 03.
    static std::string DataReply(uint8_t addressByte, const std::string& data);
    static std::string Ack() { return std::string(1, '\x06'); }

private:
    struct Pending {
        int64_t due;
        int fd;
        std::string bytes;
        int64_t linkDue = -1;  // held until this link time (-1: not held)
        std::string frame;     // on the last part of an answer (not a duplicate): the frame it answers
        std::string whole;     // and the whole answer
        uint64_t round = 0;    // the round of the link's time it was scheduled in
    };
    // Held for link time: until its time and, whatever its time, the next round.
    bool Held(const Pending& p) const { return p.linkDue >= 0 && (p.linkDue > linkNow_ || p.round == linkRound_); }
    bool LinkTimeOn() const { return useLinkTime_ || linkDriven_ || lateLinkMs_ > 0; }
    struct Conn {
        int fd;
        int number;
        std::string buffer;
        int64_t last;
    };

    void Run();
    void Wake();
    void Feed(std::string& buffer, bool tty, int fd, int connection, bool final);
    void Handle(const SimFrame& f, int fd);
    void Schedule(const SimFrame& f, int fd, std::string reply, const SimFault& fault);
    void LogFault(const SimFrame& f, const SimFault& fault);
    std::optional<std::string> BuiltIn(const SimFrame& f);
    uint32_t TtyBaud();
    static int64_t Now();

    std::recursive_mutex mu_;
    std::thread thread_;
    bool running_ = false;
    int wake_[2] = {-1, -1};
    int listen_ = -1;
    int master_ = -1, slave_ = -1;
    std::string ptyBuffer_;
    int64_t ptyLastByte_ = 0;
    uint64_t ptyRead_ = 0;     // bytes read from the pseudo-terminal
    uint64_t serialBase_ = 0;  // the serial port's count of bytes to this terminal when it opened
    uint64_t slaveDevice_ = 0;  // the terminal's device number
    std::vector<Conn> conns_;
    int nextConn_ = 0;
    std::vector<Pending> pending_;
    std::vector<std::pair<std::string, std::string>> sent_;
    bool busy_ = false;
    // When the controller has answered the frames it took so far, in real and in link time.
    int64_t readyAt_ = 0;
    int64_t linkReadyAt_ = -1;

    std::vector<SimHandler> handlers_;
    bool silent_ = false;
    int ignoreNext_ = 0;
    int lateMs_ = 0;
    std::function<int(const SimFrame&)> lateFor_;
    int lateLinkMs_ = 0;
    int64_t linkNow_ = 0;
    // A new round at each AdvanceLinkTime, and when WaitIdle lets out what is due now.
    uint64_t linkRound_ = 0;
    int burstGapMs_ = 0;
    bool badCheck_ = false;
    bool closeOnFrame_ = false;
    std::function<void()> afterTtyWrite_;
    SimFaultScript faults_;
    int faultIndex_ = 0;
    std::string faultLog_;
    bool useLinkTime_ = false;
    bool linkDriven_ = false;

    std::string config_;
    std::string RunningClock();
    std::string clock_ = "585923311211";
    bool clockSet_ = false;
    int64_t clockSetAt_ = 0, clockSetAtLink_ = 0;  // when it was set, in real and link time
    std::string status_ = std::string("\x40\x40\x61", 3);
    uint8_t setup_ = 0x85;
    uint8_t play_ = '1';
    int program_ = 0;
    void NoteTextLine(const SimFrame& f);
    // Until the terminal's input queue holds at least this many bytes (bounded).
    void WaitTtyQueued(int bytes);
    std::map<uint8_t, std::string> versions_;
    std::map<std::pair<uint8_t, uint8_t>, std::string> subVersions_;

    std::vector<SimFrame> frames_;
    std::string received_;
};
