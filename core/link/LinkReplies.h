#pragma once
// The controller's replies as the links see them: the byte stream cut into whole
// replies, and the form a try's reply must have.
#include <cstdint>
#include <string>
#include <vector>

// What the controller sends back, cut from the byte stream: a command-frame data
// reply (04 04 A 02 'D' b data 03 X, up to its check byte), a "GD" reply (by its
// length), a one-byte acknowledgement outside frames (06, 15, 09, 11), or a frame
// that broke off and was never completed; other bytes outside frames are noise,
// damaged, which a request may still be told as its wrong answer.
struct TReplyUnit {
    enum Kind : uint8_t { Ack, Data, Gd, Broken, Noise };  // noise is no reply: it pays nothing
    Kind kind = Ack;
    std::string bytes;
    bool damaged = false;  // its check byte is wrong, or it broke off
};

// Cuts the byte stream into replies, whichever reads bring their parts: a frame's
// parts joined across reads are one reply.
class TReplyAssembler {
public:
    static constexpr int LongestFrame = 1024;  // a frame not closed by then is broken
    // Appends the complete replies the bytes finish to out; noise bytes are counted.
    void Feed(const uint8_t* bytes, int count, std::vector<TReplyUnit>& out);
    // The frame begun and never completed: one damaged reply.
    void BreakOff(std::vector<TReplyUnit>& out);
    bool Incomplete() const { return !held_.empty(); }
    int NoiseBytes() const { return noise_; }
    void Clear() {
        held_.clear();
        noise_ = 0;
    }

private:
    void Cut(std::vector<TReplyUnit>& out);
    std::string held_;
    int noise_ = 0;
};

// The replies the bytes hold on their own (a frame not complete in them is not counted).
int CountReplies(const uint8_t* bytes, int count);

// What the reply to one try looks like: its class and the rules its request gives.
struct TReplyForm {
    enum Kind : uint8_t {
        Any,        // whatever comes (frames whose replies are not judged)
        Ack,        // a one-byte acknowledgement
        Open,       // a bank open: 15 (busy) first, then 06, 09 or 11
        Data,       // a command-frame data reply
        AckOrData,  // either
        Gd,         // a "GD" reply
    };
    Kind kind = Any;
    int address = -1;      // Data: the replying unit's address byte (-1: whoever listens)
    int minLength = 0;     // Data: data bytes at least
    int exactLength = -1;  // Data: data bytes exactly; Gd: the count asked (-1: any)
    bool noZero = false;   // Data: no 00 byte in the data
    int bankByte = -1;     // Gd: a written bank header carries this bank in byte 2
    bool refusal = false;  // Gd: a refusal (15) answers it too (a header read of an empty bank)
    static TReplyForm Acknowledgement() { return {Ack}; }
    static TReplyForm DataReply(int address, int minLength, int exactLength = -1, bool noZero = false) {
        return {Data, address, minLength, exactLength, noZero, -1, false};
    }
};
// Whether a reply can be the answer to a try of that form; busy: the try was answered
// "busy" already (a bank open), so only its final answer is still to come.
bool ReplyFitsForm(const TReplyUnit& unit, const TReplyForm& form, bool busy = false);
// Whether a reply is a written bank header of the bank a header read of that form asked.
bool NamesItsBank(const TReplyUnit& unit, const TReplyForm& form);
// Whether one reply could fit both forms (then only the order of the tries tells whose it is).
bool FormsOverlap(const TReplyForm& a, const TReplyForm& b);

// What a whole, undamaged bank header tells: the bank it names (byte 2 without its top
// bit), EmptyHeader when its name byte (0x80 or more) says it is empty and names none,
// NoHeader for any other reply.
constexpr int EmptyHeader = -1, NoHeader = -2;
int HeaderBank(const TReplyUnit& unit);
