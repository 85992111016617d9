// Frame building, reply parsing and the record codecs of the device link.
#include <gtest/gtest.h>

#include <cstring>

#include "Configuration.h"
#include "Unitsrv.h"
#include "test_link_kit.h"

namespace {

// Calls the chosen builder through the member pointer and copies exactly the length it returns
// from FrameBuffer into a string, so whole frames can be compared, 00 bytes included.
std::string FrameOf(TSA& link, int (TSA::*build)()) {
    const int n = (link.*build)();
    return std::string(reinterpret_cast<char*>(link.FrameBuffer), static_cast<size_t>(n));
}

// Zeroes ReplyBuffer first so no byte of an earlier reply is left behind. It then copies at most
// the buffer's size and sets ReplyLength to the count actually copied, so an input that is too
// long is cut without notice.
void SetReply(TSA& link, const std::string& bytes) {
    std::memset(link.ReplyBuffer, 0, sizeof link.ReplyBuffer);
    std::memcpy(link.ReplyBuffer, bytes.data(), std::min<size_t>(bytes.size(), sizeof link.ReplyBuffer));
    link.ReplyLength = static_cast<int>(std::min<size_t>(bytes.size(), sizeof link.ReplyBuffer));
}

}  // namespace

TEST(LinkFrames, AddressBytes) {
    // Going by these cases, the byte is 0x80 plus the address (17 gives 0x91, 32 gives 0xA0).
    // Address 128 gives the same byte as 0, and -1 gives the separate byte 0x30.
    EXPECT_EQ(BusAddressByte(17), 0x91);
    EXPECT_EQ(BusAddressByte(32), 0xA0);
    EXPECT_EQ(BusAddressByte(0), 0x80);
    EXPECT_EQ(BusAddressByte(128), 0x80);
    EXPECT_EQ(BusAddressByte(-1), 0x30);
}

TEST(LinkFrames, CommandFrameKinds) {
    TSA link;
    link.FrameAddress = 17;
    link.SetCommand("?");
    // Layout: 04 04, address byte, 02, command, 03, then an XOR check over the address through the
    // 03. Worked: 0x91^0x02 is 0x93, ^0x3F is 0xAC, ^0x03 is 0xAF.
    EXPECT_EQ(FrameOf(link, &TSA::BuildCommandFrame), Bytes({4, 4, 0x91, 2, 0x3F, 3, 0xAF}));

    link.FrameAddress = -1;  // the check then starts with 0x30
    EXPECT_EQ(FrameOf(link, &TSA::BuildCommandFrame), Bytes({4, 4, 0x30, 2, 0x3F, 3, 0x30 ^ 2 ^ 0x3F ^ 3}));

    link.FrameAddress = 1;
    link.SetCommand("AB");
    const uint8_t data[2] = {0x10, 0x20};
    link.SetData(data, 2);
    const std::string withData = FrameOf(link, &TSA::BuildDataFrame);
    // A data frame places the data after the whole command and before the 03, and the check covers
    // the data as well.
    EXPECT_EQ(withData, Bytes({4, 4, 0x81, 2, 'A', 'B', 0x10, 0x20, 3, 0x81 ^ 2 ^ 'A' ^ 'B' ^ 0x10 ^ 0x20 ^ 3}));
    // Code frames carry the first command byte only: length data + 7.
    const std::string code = FrameOf(link, &TSA::BuildCodeFrame);
    EXPECT_EQ(code, Bytes({4, 4, 0x81, 2, 'A', 0x10, 0x20, 3, 0x81 ^ 2 ^ 'A' ^ 0x10 ^ 0x20 ^ 3}));
}

TEST(LinkFrames, SumFrame) {
    TSA link;
    link.FrameAddress = -1;
    link.SetCommand(Bytes({'G', 'E', 0, 1, 0xF0}));
    // Loader frames have no 02 or 03 and end in an 8-bit sum of every byte before it, the two 04s
    // included: 4+4+0x30+0x47+0x45+0+1+0xF0 is 0x1B5, which keeps 0xB5.
    EXPECT_EQ(FrameOf(link, &TSA::BuildLoaderFrame), Bytes({4, 4, 0x30, 'G', 'E', 0, 1, 0xF0, 0xB5}));
}

TEST(LinkFrames, ConfigurationFrameFitsTheBuffer) {
    TSA link;
    link.FrameAddress = 17;
    link.SetCommand("S");
    uint8_t block[ConfigurationBlockSize];
    link.SetData(block, EncodeConfiguration(DisplayConfiguration{}, block));
    // 279 is the 272-byte configuration block plus the 7 framing bytes of a code frame.
    EXPECT_EQ(link.BuildCodeFrame(), 279);
}

TEST(LinkFrames, TextLineCodesAndForms) {
    struct Case {
        int code;
        bool blink;
        std::string text, want;
    } cases[] = {
        {9, false, "abc", Bytes({2, '9', '2'}) + "abc     \n"},
        {10, false, "abc", Bytes({2, 'A', '2'}) + "abc     \n"},
        {35, true, "123456789012", Bytes({2, 'Z', '2', 0xA7, 'B'}) + "12345678\n"},
        {40, false, "", Bytes({2, '_', '2'}) + "        \n"},
        {127, false, "x", Bytes({2, 0xB6, '2'}) + "x       \n"},
        {128, true, "", Bytes({2, 128, '2', '1', '\n'})},
        {255, false, "1234567890", Bytes({2, 255, '2', '1'}) + "1234567890\n"},
        {160, true, "1234567890", Bytes({2, 0xA0, '2'}) + "12345678\n"},
    };
    TSA link;
    for (const Case& c : cases) {
        uint8_t buf[64];
        // The expected bytes fit a pattern. Codes 0 to 9 become digits, and 10 to 127 become
        // 'A'+code-10, so 35 gives 'Z', 40 gives '_' and 127 gives 0xB6. Codes from 128 go out as
        // the raw byte. In the cases below 128, the text is padded or cut to eight characters
        // before the newline.
        const int n = link.FormatTextLine(buf, c.text, c.blink, 2, 1, c.code);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), c.want) << c.code;
    }
}

TEST(LinkReply, ExtractReplyData) {
    TSA link;
    uint8_t dest[TSA::ReplyDataSize];
    int n = -1;
    // The check of the expected reply: an XOR from the address byte through the 03, taken over
    // 'D', a 00 and the data "AB".
    const uint8_t x = 0x91 ^ 2 ^ 'D' ^ 0 ^ 0x41 ^ 0x42 ^ 3;
    SetReply(link, Bytes({4, 4, 0x91, 2, 'D', 0, 0x41, 0x42, 3, x}));
    ASSERT_TRUE(link.ExtractReplyData(dest, &n));
    EXPECT_EQ(n, 2);
    // Reading dest as a C string only works because extraction ends the data with a 00.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dest)), "AB");

    struct Case {
        const char* what;
        std::string reply;
    } bad[] = {
        {"wrong check byte", Bytes({4, 4, 0x91, 2, 'D', 0, 0x41, 0x42, 3, x ^ 1})},
        {"no 02 'D'", Bytes({4, 4, 0x91, 2, 'E', 0, 0x41, 3, 0x55})},
        {"03 before the data reply", Bytes({3, 4, 0x91, 2, 'D', 0, 0x41, 3, 0x55})},
        {"02 'D' at index 0 (no address byte)", Bytes({2, 'D', 0, 0x41, 3, 2 ^ 'D' ^ 0 ^ 0x41 ^ 3})},
        {"no 03 in the received bytes", Bytes({4, 4, 0x91, 2, 'D', 0, 0x41, 0x42})},
        {"check byte not received", Bytes({4, 4, 0x91, 2, 'D', 0, 0x41, 3})},
        {"nothing", ""},
    };
    // Each malformed reply must be refused. One case shows that a 02 'D' with no address byte
    // before it is not taken as a reply.
    for (const Case& c : bad) {
        SetReply(link, c.reply);
        EXPECT_FALSE(link.ExtractReplyData(dest, &n)) << c.what;
    }
    // The scan gives up at index 1000: a sound data reply that starts there is not taken.
    SetReply(link, std::string(1000, 'z') + Bytes({4, 4, 0x91, 2, 'D', 0, 0x41, 0x42, 3, x}));
    EXPECT_FALSE(link.ExtractReplyData(dest, &n));
    // With 990 filler bytes the 02 falls at index 993, below 1000, so the reply is still found.
    SetReply(link, std::string(990, 'z') + Bytes({4, 4, 0x91, 2, 'D', 0, 0x41, 0x42, 3, x}));
    EXPECT_TRUE(link.ExtractReplyData(dest, &n));
    EXPECT_EQ(n, 2);
}

TEST(LinkReply, ExtractStopsAtReceivedBytesOfAFullBuffer) {
    // A full buffer of data without 03: the scan ends at the received bytes (and index 1000).
    TSA link;
    std::string reply = Bytes({4, 4, 0x91, 2, 'D', 0});
    // Six header bytes plus 1018 'a' fill 1024 bytes with no 03 anywhere, so there is no end for
    // the data to stop at.
    reply += std::string(1018, 'a');
    SetReply(link, reply);
    uint8_t dest[TSA::ReplyDataSize];
    EXPECT_FALSE(link.ExtractReplyData(dest));
    // The longest data part that still fits with its 03 and check byte.
    std::string longest = Bytes({4, 4, 0x91, 2, 'D', 0}) + std::string(1016, 'b') + "\x03";
    // Xor starts at index 2 and covers 1021 bytes, which is the address byte through the 03 of the
    // 1023 bytes built so far.
    longest += static_cast<char>(TControllerSim::Xor(longest, 2, longest.size() - 2));
    ASSERT_EQ(longest.size(), 1024u);
    SetReply(link, longest);
    int n = 0;
    EXPECT_TRUE(link.ExtractReplyData(dest, &n));
    EXPECT_EQ(n, 1016);
    // The terminating 00 is written just after the 1016th data byte.
    EXPECT_EQ(dest[1016], 0);
}

TEST(ConfigCodec, EncodeLayout) {
    DisplayConfiguration c;
    c.Across = 2;
    c.Down = 1;
    c.Vertical = 1;
    c.Brightness[0] = 5;
    c.Address[0][0] = 17;
    c.Address[3][1] = -1;
    c.Height[1] = 2;
    c.ShowsCp540[1] = 1;
    c.Cp540Unit = 3;
    c.Cp540Height[1] = 2;
    uint8_t b[ConfigurationBlockSize];
    // 272 is a 16-byte head plus sixteen 16-byte records.
    ASSERT_EQ(EncodeConfiguration(c, b), 272);
    EXPECT_EQ(b[0], 0x82);
    EXPECT_EQ(b[1], 0x81);
    EXPECT_EQ(b[2], 0x20);
    EXPECT_EQ(b[3], '1');
    EXPECT_EQ(b[4], 0x85);
    // Brightness entries that were not set keep their defaults of 70 and 100, each sent as 0x80
    // plus the value.
    EXPECT_EQ(b[5], 0x80 + 70);
    EXPECT_EQ(b[6], 0x80 + 100);
    for (int i = 7; i < 16; ++i) EXPECT_EQ(b[i], 0x20);
    EXPECT_EQ(b[16], '1');
    // Each record starts with its number as a digit, '1' for the first, followed by its addresses
    // as 0x80 plus the address.
    EXPECT_EQ(b[17], 0x80 + 17);
    EXPECT_EQ(b[16 + 5], 0x80);
    EXPECT_EQ(b[16 + 6], '0');
    EXPECT_EQ(b[32], '2');
    // Address -1 is sent as 0x7F, which is 0x80-1.
    EXPECT_EQ(b[32 + 4], 0x7F);
    EXPECT_EQ(b[32 + 5], 0x81);
    EXPECT_EQ(b[32 + 6], '3');
    EXPECT_EQ(b[32 + 7], '2');
    // No byte may be 00 or 03: a 03 would end the frame that carries the block.
    for (int i = 0; i < 272; ++i) {
        EXPECT_NE(b[i], 0x00) << i;
        EXPECT_NE(b[i], 0x03) << i;
    }
}

TEST(ConfigCodec, DecodeRules) {
    DisplayConfiguration c;
    c.Across = 2;
    c.Down = 1;
    for (int k = 0; k < 16; ++k) {
        c.Height[k] = 2;
        for (int l = 0; l < 4; ++l) c.Address[l][k] = 10 + l;
    }
    uint8_t b[ConfigurationBlockSize];
    EncodeConfiguration(c, b);
    b[4] = 0x84;  // below 133: default
    b[5] = 0x85;  // 5
    b[6] = 0xE5;  // above 228: default
    b[16 + 5] = 0x81;
    b[16 + 6] = '7';  // unit outside 0..3
    b[16 + 7] = '5';  // height outside 0..2
    const DisplayConfiguration d = DecodeConfiguration(b);
    EXPECT_EQ(d.Across, 2);
    EXPECT_EQ(d.Down, 1);
    // Brightness bytes below 0x85 or above 0xE4 fall back to defaults: 40 for the first entry, 100
    // for the third. So only 5 to 100 are kept.
    EXPECT_EQ(d.Brightness[0], 40);
    EXPECT_EQ(d.Brightness[1], 5);
    EXPECT_EQ(d.Brightness[2], 100);
    EXPECT_EQ(d.Cp540Unit, 0);
    EXPECT_EQ(d.Cp540Height[0], 1);
    EXPECT_EQ(d.ShowsCp540[0], 1);
    EXPECT_EQ(d.Height[1], 2);
    EXPECT_EQ(d.Address[3][1], 13);
    // Records past Across*Down (here 2) decode to height 1 and address -1, whatever the block
    // holds.
    for (int k = 2; k < 16; ++k) {
        EXPECT_EQ(d.Height[k], 1) << k;
        for (int l = 0; l < 4; ++l) EXPECT_EQ(d.Address[l][k], -1) << k;
    }
    // Address -1 travels as 0x7F and comes back as 127.
    c.Address[0][0] = -1;
    EncodeConfiguration(c, b);
    // Decoding does not turn 0x7F back into -1, so this value does not survive the round trip.
    EXPECT_EQ(DecodeConfiguration(b).Address[0][0], 127);
}

TEST(ConfigCodec, ConfigurationsDiffer) {
    DisplayConfiguration a, b;
    EXPECT_FALSE(TSA::ConfigurationsDiffer(a, b));
    b.Brightness[2] = 99;
    EXPECT_TRUE(TSA::ConfigurationsDiffer(a, b));
}

TEST(ConfigStatus, Decode) {
    const uint8_t data[3] = {0x00, 0x03, 'H' + 21};
    const ControllerStatus s = DecodeStatus(data);
    // The temperature is the third byte minus 'H'. Bit 0 of the second byte is the flash error and
    // bit 1 the sensor error, so 0x03 sets both and 0x02 only the sensor error.
    EXPECT_EQ(s.Temperature, 21);
    EXPECT_TRUE(s.FlashError);
    EXPECT_TRUE(s.SensorError);
    const uint8_t cold[3] = {0x00, 0x02, 'H' - 5};
    EXPECT_EQ(DecodeStatus(cold).Temperature, -5);
    EXPECT_FALSE(DecodeStatus(cold).FlashError);
    EXPECT_TRUE(DecodeStatus(cold).SensorError);
}

TEST(ConfigDateTime, Digits) {
    TDateParts t;
    t.year = 2011, t.month = 12, t.day = 31, t.hour = 23, t.minute = 59, t.second = 58;
    // The digits run seconds, minutes, hours, day, month, two-digit year: 58 59 23 31 12 11.
    EXPECT_EQ(DateTimeToDigits(t).value_or("?"), "585923311211");
    auto back = DigitsToDateTime("585923311211");
    ASSERT_TRUE(back);
    EXPECT_EQ(DateText(*back), "2011-12-31 23:59:58");
    auto letters = DigitsToDateTime("xy5923311211");
    ASSERT_TRUE(letters);
    // Non-digit seconds are read as 00 instead of making the parse fail.
    EXPECT_EQ(DateText(*letters), "2011-12-31 23:59:00");
    EXPECT_FALSE(DigitsToDateTime("000000000000"));  // day 0
    EXPECT_FALSE(DigitsToDateTime("000000290201"));  // 29 Feb 2001
    EXPECT_TRUE(DigitsToDateTime("000000290200"));   // 29 Feb 2000
    EXPECT_FALSE(DigitsToDateTime("00"));             // fields missing: day 0

    // Two digits cannot carry a year outside 2000..2099.
    t.year = 2100;
    EXPECT_FALSE(DateTimeToDigits(t));
    t.year = 1999;
    EXPECT_FALSE(DateTimeToDigits(t));
}

TEST(LinkTimeoutRule, AddsTwoSecondsOnLan) {
    TSA link;
    // LinkTimeout reads the global SA, so the test points it at a local link and puts it back
    // afterwards.
    TSA* saved = SA;
    SA = &link;
    link.LanFlag = 1;
    // On LAN, 2000 ms is added to the given time-out: 200 becomes 2200.
    EXPECT_EQ(LinkTimeout(200), 2200);
    link.LanFlag = 0;
    EXPECT_EQ(LinkTimeout(2000), 2000);
    SA = saved;
}
