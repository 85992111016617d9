#pragma once
// The renderer: the wall's raster geometry and geometry folder, the names of
// new image and program files, text pages drawn dot by dot with the wall's own
// font, and the compiler that turns a program file into the byte stream of a
// program bank.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "BankFormat.h"
#include "Bitmap.h"
#include "LineAddress.h"
#include "MemoryStream.h"
#include "PanelFont.h"
#include "TextPage.h"

struct PanelGeometry {
    int ModulesAcross = 0;  // 1..3 once the main timer has ticked
    int ModulesDown = 0;    // 1..5
    int ModuleWidth = 96;
    int ModuleHeight = 16;
    static constexpr int CellWidth = 48;  // 8 characters of TPanelFont::GlyphColumns dots
    static constexpr int CellHeight = 8;

    int WallWidth() const { return ModulesAcross * ModuleWidth; }
    int WallHeight() const { return ModulesDown * ModuleHeight; }
    // Top left dot of a text cell: slot 0 top left, 1 top right, 2 bottom left, 3 bottom right.
    // Slots from 2 count on from the lower left, so a hand-edited slot above 3 lands beyond the module.
    int CellX(int column, int slot) const { return column * ModuleWidth + (slot < 2 ? slot : slot - 2) * CellWidth; }
    int CellY(int row, int slot) const { return row * ModuleHeight + (slot < 2 ? 0 : CellHeight); }
};

// One parsed line of a program file.
struct ProgramStep {
    std::string FileName;
    int32_t Time = 2;  // seconds
    int32_t Effect = 0;
    bool ClearPrevious = false;
    int32_t Speed = 3;
    int32_t FileAge = -1;  // DOS date-time of the page file, set while compiling
};

// Name and newest file date of a compiled program.
struct THeaders {
    std::string Name;  // program file name, no folder
    int32_t Row = 0;   // the caller's grid row
    int32_t Date = 0;  // DOS date-time
};

using PageHeader = std::array<uint8_t, 8>;

constexpr size_t PageHeaderSize = 8;
constexpr size_t CompilerFrameSize = 256;
constexpr size_t CompilerPageSize = 4096;
constexpr size_t MinProgramSize = 256;

// Header of a compiled page: 'A' text (byte 3 0xFF) or 'B' image, the rest 0xFF-filled.
PageHeader MakePageHeader(bool image, const ProgramStep& step, uint32_t payloadLength);
// Header of an image step sent live: zero-filled, 'B', time, '0'+effect, '0'+speed,
// '1' or 0xFF, pixel length + 8. Writes 8 bytes and returns 8.
int BuildLiveStepHeader(uint8_t* header, const ProgramStep& step, uint32_t pixelLength);

// Text page payload: every cell frame, then every scrolling-row frame, each followed
// by 0x0D, then 0x00. buffer holds CompilerPageSize bytes. Returns the length, or -1
// (error set) when a frame passes CompilerFrameSize or the payload CompilerPageSize.
int TextPageToCommands(uint8_t* buffer, const std::vector<std::string>& lines, const LineAddressTable& table,
                       std::string* error = nullptr);

// True for a plain file name to be used inside the geometry folder (no folder separator, no "..").
bool IsBareFileName(const std::string& name);
// A step's file field the compiler can use: not blank, no control characters, and no
// blanks around a page name (".txt", ".bmp").
bool IsUsableStepFileField(const std::string& field);

class TGrafici {
public:
    TGrafici();

    // ---- State ----
    std::string ImageBase;  // program folder + "Images"
    bool UseCharMap = true;
    TColor TextColour = 0x000000;
    TColor BackgroundColour = 0xFFFFFF;
    TColor BlinkColour = 0xFF0000;
    std::string FontFile;   // program folder + "Font\Internaz.tft"
    TPanelFont Font;        // empty until the first page drawn with the file present
    PanelGeometry Geometry;
    int ScrollRow = -1;     // row of the last drawn scrolling line
    std::string LastError;  // why the last compile or save failed

    void SetModules(int across, int down) {
        Geometry.ModulesAcross = across;
        Geometry.ModulesDown = down;
    }

    // ---- Geometry and file names ----
    std::string GeometryFolder() const;  // ends with a separator; not created
    // Asks for a new name (through the prompter), confirms an overwrite and writes the
    // bitmap, or creates the program file empty. The full path, or "" when none. The
    // name follows the file-name rule (NewFilePath): a name in use in another letter
    // case is the existing file, and names with a blank at either end are refused.
    std::string AskImageFileName(const TBitmap& bitmap);
    std::string AskProgramFileName();
    // Mirrors top to bottom; with invert exactly black becomes white, anything else black.
    bool PrepareBitmapForPanel(TBitmap& bitmap, bool invert) const;
    bool CopyBitmapAt(TBitmap& target, const TBitmap& source, int x, int y) const;

    // ---- Font and drawing ----
    bool LoadFont() { return Font.LoadFromFile(FontFile); }
    void RenderTextFile(TBitmap& bitmap, const std::string& fileName);
    void RenderTextLines(TBitmap& bitmap, const std::vector<std::string>& lines);
    // scale 1 or 2: a scrolling line; -1: an 8-character cell.
    void DrawTextCell(TBitmap& bitmap, const std::string& text, int x, int y, int scale);
    void DrawGlyph(TBitmap& bitmap, char ch, TColor on, TColor off, int x, int y, int dw, int dh);
    // The 8 characters a cell shows and whether they blink (field samples filled in).
    std::string CellSampleText(const std::string& text, bool& blink) const;
    void StretchDoubleHeight(TBitmap& bitmap, const LineAddressTable& table) const;
    static CellKey ParseCellLine(const std::string& line) { return ::ParseCellLine(line); }
    static RowRecord ParseRowLine(const std::string& line) { return ::ParseRowLine(line); }

    // ---- Compiler ----
    static ProgramStep ParseProgramLine(const std::string& line);
    bool CompileProgram(TMemoryStream& stream, THeaders& headers, const LineAddressTable& table);
    bool CompilePageFile(TMemoryStream& stream, ProgramStep& step, const LineAddressTable& table);

private:
    // A page file as compiled: its date and page bytes (no step header).
    struct TCompiledPage {
        int32_t Age = -1;
        bool Image = false;
        std::vector<uint8_t> Bytes;
    };
    // One compile reads and converts each page file once, however many steps show it.
    using TPageCache = std::map<std::string, TCompiledPage>;
    bool CompilePage(TMemoryStream& stream, ProgramStep& step, const LineAddressTable& table, TPageCache* cache);
    bool ReadPage(TCompiledPage& page, const ProgramStep& step, const LineAddressTable& table);

    std::string AskNewFileName(const std::string& proposal, const std::string& ext, bool& accepted);
    bool Fail(const std::string& why);
};

extern TGrafici* Grafici;
