// S-record conversion against files written by binutils' objcopy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "MemoryStream.h"
#include "SRecord.h"
#include "RandomBytes.h"
#include "TempDir.h"
#include "srec_writer.h"

namespace {

// Fixture that has objcopy write reference S-record text into a temporary directory, so the
// converter is checked against files from a standard tool.
class SRecordFiles : public ::testing::Test {
protected:
    // objcopy's S-record text of the binary placed at address base.
    std::string Srec(const std::vector<uint8_t>& bin, unsigned base, bool forceS3) {
        // Writes bin to a file, has objcopy convert it from raw binary to S-records shifted to
        // address base, and returns the resulting text.
        const std::string in = dir / "fw.bin", out = dir / "fw.s19";
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bin.data()), bin.size());
        char cmd[512];
        // The paths are single-quoted for the shell. Without --srec-forceS3, objcopy picks the
        // record type itself, and these tests expect S1.
        snprintf(cmd, sizeof cmd, "objcopy -I binary -O srec --change-addresses=0x%x %s '%s' '%s'", base,
                 forceS3 ? "--srec-forceS3" : "", in.c_str(), out.c_str());
        EXPECT_EQ(std::system(cmd), 0);
        std::ifstream f(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    static TMemoryStream StreamOf(const std::string& text) {
        return TMemoryStream(std::vector<uint8_t>(text.begin(), text.end()));
    }
    // The image the converter should build: 0xFF for every address from windowStart up to base,
    // then the data. Base 0x3000 with window 0 gives 0x3000 bytes of 0xFF before bin. base must
    // not be below windowStart, or the unsigned difference wraps.
    static std::vector<uint8_t> Expected(const std::vector<uint8_t>& bin, unsigned base, unsigned windowStart) {
        std::vector<uint8_t> v(base - windowStart, 0xFF);
        v.insert(v.end(), bin.begin(), bin.end());
        return v;
    }

    TTempDir dir{"pw-srec"};
};

TEST_F(SRecordFiles, GoodFilesRoundTripWithS1AndS3) {
    for (bool s3 : {false, true}) {
        // Sizes from one byte to 20000, which at base 0x3000 ends at 0x7E1F, each written as S1
        // and as forced S3 records.
        for (size_t n : {size_t{1}, size_t{4999}, size_t{20000}}) {
            SCOPED_TRACE(std::to_string(n) + (s3 ? " S3" : " S1"));
            const auto bin = RandomBytes(n, static_cast<unsigned>(n));
            const std::string text = Srec(bin, 0x3000, s3);
            // Confirms that each run really produced the record type under test.
            ASSERT_NE(text.find(s3 ? "S3" : "S1"), std::string::npos);
            TMemoryStream s = StreamOf(text);
            // SRecordsToImage replaces the stream's text with the built image in place and, as
            // checked below, leaves the position at 0.
            EXPECT_TRUE(SRecordsToImage(s, 0, 0xFFFFF));
            EXPECT_EQ(s.Bytes(), Expected(bin, 0x3000, 0));
            EXPECT_EQ(s.Position(), 0u);
        }
    }
}

TEST_F(SRecordFiles, BadSumOrTruncatedRecordIsRefusedKeepingEarlierRecords) {
    const auto bin = RandomBytes(200, 7);
    const std::string text = Srec(bin, 0x3000, true);
    // Third data record (16 bytes each): the records are S0, S3, S3, S3, ...
    size_t third = 0;
    // Hex digits never include 'S', so each find lands on the start of a record.
    for (int i = 0; i < 4; ++i) third = text.find('S', third + 1);
    ASSERT_EQ(text.compare(third, 2, "S3"), 0);

    std::string badSum = text;
    const size_t digit = third + 14;  // first data digit
    // Changing one data digit without updating the record's sum makes its checksum fail.
    badSum[digit] = badSum[digit] == '0' ? '1' : '0';
    // Cuts the text in the middle of the record, since a 16-byte S3 record is 46 characters before
    // its line end.
    std::string truncated = text.substr(0, third + 20);
    std::string notHex = text;
    // 'G' is not a hex digit.
    notHex[digit] = 'G';
    std::string countTooSmall = text;
    // Overwrites the record's count, the two digits just after S3, with 03, which is less than the
    // four address bytes alone need.
    countTooSmall.replace(third + 2, 2, "03");

    for (const std::string* bad : {&badSum, &truncated, &notHex, &countTooSmall}) {
        TMemoryStream s = StreamOf(*bad);
        EXPECT_FALSE(SRecordsToImage(s, 0, 0xFFFFF));
        // What was built before the bad record stays: the first two data records.
        std::vector<uint8_t> expect = Expected(std::vector<uint8_t>(bin.begin(), bin.begin() + 32), 0x3000, 0);
        // Records converted before the damaged one are kept: at least the first 32 data bytes
        // after the 0x3000 bytes of 0xFF must match.
        ASSERT_GE(s.Size(), expect.size());
        EXPECT_TRUE(std::equal(expect.begin(), expect.end(), s.Bytes().begin()));
    }
}

TEST_F(SRecordFiles, LowerCaseDigitsAndAMissingLastLineEndConvert) {
    const auto bin = RandomBytes(0x400, 11);
    for (bool s3 : {false, true}) {
        SCOPED_TRACE(s3 ? "S3" : "S1");
        const std::string text = Srec(bin, 0xC200, s3);
        std::string lower = text;
        for (char& c : lower)
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        // Ensures the text held at least one A–F digit to lower.
        ASSERT_NE(lower, text);
        // objcopy reads the lower-case file as the same firmware.
        const std::string in = dir / "lower.s19", out = dir / "lower.bin";
        std::ofstream(in, std::ios::binary) << lower;
        // objcopy turning the lower-case text back into the same binary shows it is still valid
        // S-record input, so the converter must accept it too.
        ASSERT_EQ(std::system(("objcopy -I srec -O binary '" + in + "' '" + out + "'").c_str()), 0);
        std::ifstream f(out, std::ios::binary);
        ASSERT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {}), bin);

        // The loop strips the final line end, so the last record ends at the end of the text.
        std::string cut = text;
        while (cut.back() == '\n' || cut.back() == '\r') cut.pop_back();
        for (const std::string* t : {&lower, &cut}) {
            TMemoryStream a = StreamOf(*t);
            // With the window starting at base 0xC200 there is no 0xFF prefix, so the image equals
            // bin.
            EXPECT_TRUE(SRecordsToImage(a, 0xC200, 0xF800)) << (t == &cut ? "cut" : "lower");
            EXPECT_EQ(a.Bytes(), bin);
            // S1RecordsToImage is only tried on S1 text; on S3 text it writes nothing, as a later
            // test shows.
            if (s3) continue;
            TMemoryStream src = StreamOf(*t), dest;
            // This conversion writes into a separate destination stream instead of replacing its
            // source.
            EXPECT_TRUE(S1RecordsToImage(src, dest, 0xC200, 0xF800));
            EXPECT_EQ(dest.Bytes(), bin);
        }
    }
}

TEST_F(SRecordFiles, WindowSkipsRecordsBelowAndStopsAtEnd) {
    const auto bin = RandomBytes(256, 3);  // 0x3000..0x30FF, 16 records of 16 bytes
    const std::string text = Srec(bin, 0x3000, false);
    TMemoryStream s = StreamOf(text);
    // The window 0x3020 to 0x3060 keeps bin[0x20] through bin[0x5F]: 64 bytes, with the end
    // address excluded.
    EXPECT_TRUE(SRecordsToImage(s, 0x3020, 0x3060));
    EXPECT_EQ(s.Bytes(), std::vector<uint8_t>(bin.begin() + 0x20, bin.begin() + 0x60));
}

TEST_F(SRecordFiles, FixtureWriterMatchesObjcopy) {
    // The loader tests write their own files; their data records are objcopy's.
    for (bool s3 : {false, true}) {
        const auto bin = RandomBytes(333, 21);
        // WriteSRecords takes address/data segments; only the S1 and S3 lines of both texts are
        // compared.
        const std::string ours = WriteSRecords({{0x3000, bin}}, s3);
        const std::string theirs = Srec(bin, 0x3000, s3);
        auto dataLines = [](const std::string& text) {
            std::vector<std::string> v;
            for (size_t at = text.find('S'); at != std::string::npos; at = text.find('S', at + 1)) {
                // Each line runs from an 'S' to the next CR, and its second character picks out
                // the data records.
                const std::string line = text.substr(at, text.find('\r', at) - at);
                if (line[1] == '1' || line[1] == '3') v.push_back(line);
            }
            return v;
        };
        EXPECT_EQ(dataLines(ours), dataLines(theirs));
        TMemoryStream a = StreamOf(ours);
        EXPECT_TRUE(SRecordsToImage(a, 0, 0xFFFFF));
        EXPECT_EQ(a.Bytes(), Expected(bin, 0x3000, 0));
    }
}

TEST_F(SRecordFiles, GapsBetweenRecordsHoldFF) {
    // Two hand-made S1 records, 0x3000 (2 bytes) and 0x3005 (1 byte), then the end record.
    const std::string text = "S1053000ABCD52\r\nS104300511B5\r\nS9030000FC\r\n";
    // Each sum is the complement of the low byte of count, address and data added: 05+30+00+AB+CD
    // = 0x1AD, low byte AD, complement 52. The count 05 covers two address bytes, two data bytes
    // and the sum.
    TMemoryStream s = StreamOf(text);
    EXPECT_TRUE(SRecordsToImage(s, 0x3000, 0xFFFFF));
    // Addresses 0x3002 to 0x3004 are written by no record and read 0xFF.
    EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{0xAB, 0xCD, 0xFF, 0xFF, 0xFF, 0x11}));
}

TEST_F(SRecordFiles, TextThatDoesNotStartWithSConvertsToNothing) {
    // A line end before the first record makes the converter refuse the whole text.
    const std::string text = "\r\n" + Srec(RandomBytes(64, 1), 0x3000, false);
    TMemoryStream s = StreamOf(text);
    EXPECT_FALSE(SRecordsToImage(s, 0, 0xFFFFF));
    // The refused conversion leaves the stream empty, so the S1 call below reads an empty source.
    EXPECT_EQ(s.Size(), 0u);
    TMemoryStream dest;
    EXPECT_FALSE(S1RecordsToImage(s, dest, 0xC200, 0xF800));
    EXPECT_EQ(dest.Size(), 0u);
}

TEST_F(SRecordFiles, S1ConversionIgnoresSumsAndS3Records) {
    const auto bin = RandomBytes(0x400, 9);
    std::string text = Srec(bin, 0xC200, false);
    // Spoil the sum of the first data record: the display-board conversion does not test it.
    const size_t first = text.find("S1");
    const size_t eol = text.find('\r', first);
    // The digit just before the CR is the last digit of the record's checksum.
    text[eol - 1] = text[eol - 1] == '0' ? '1' : '0';
    TMemoryStream src = StreamOf(text), dest;
    EXPECT_TRUE(S1RecordsToImage(src, dest, 0xC200, 0xF800));
    EXPECT_EQ(dest.Bytes(), bin);
    // The same spoiled file is refused by the tested conversion.
    TMemoryStream again = StreamOf(text);
    EXPECT_FALSE(SRecordsToImage(again, 0xC200, 0xF800));

    TMemoryStream s3 = StreamOf(Srec(bin, 0xC200, true)), none;
    // The S1 conversion skips S3 records: it succeeds but produces an empty image.
    EXPECT_TRUE(S1RecordsToImage(s3, none, 0xC200, 0xF800));
    EXPECT_EQ(none.Size(), 0u);
}

// Wraps StreamContainsBytes for string markers with an explicit length, so the terminating zero is
// not part of the search.
bool Contains(TMemoryStream& s, const char* text, int n) {
    return StreamContainsBytes(s, reinterpret_cast<const uint8_t*>(text), n);
}

TEST(SRecord, StreamContainsBytesFindsMarkersAnywhere) {
    TMemoryStream s(std::vector<uint8_t>{0xFF, 'V', 'e', 'l', 'k', 'r', 'a', 'n', 0});
    EXPECT_TRUE(Contains(s, "Velkran", 7));
    EXPECT_FALSE(Contains(s, "Morix", 5));
    TMemoryStream tail(std::vector<uint8_t>{'Q', 'W', 'T', '4', '8'});
    // The stream holds only five of the six marker bytes, so a match that would run past the end
    // is not reported.
    EXPECT_FALSE(Contains(tail, "QWT482", 6));  // cut at the end of the stream
    TMemoryStream empty;
    // An empty stream holds no marker.
    EXPECT_FALSE(Contains(empty, "Morix", 5));
}

}  // namespace
