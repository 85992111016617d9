/*
 * Builds the controller's page bytes and draws text pages dot by dot. The free functions make the
 * 8-byte step headers and turn a text page's cell and row lines into a payload of line frames.
 * RenderTextLines records ScrollRow, which StretchDoubleHeight reads afterwards. CompileProgram
 * walks a program file, and CompilePage writes each step's header and page bytes, converting each
 * page file once through ReadPage and a per-compile cache. Failures leave their reason in
 * LastError.
 */
#include "Unitgraphic.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "Files.h"
#include "Platform.h"
#include "Radar.h"
#include "TextLine.h"
#include "Utils.h"

TGrafici* Grafici = nullptr;

namespace {

// '0' + n kept to one byte (wraps like the controller's one-byte field).
uint8_t DigitByte(int32_t n) { return static_cast<uint8_t>(static_cast<uint32_t>(n) + '0'); }

}  // namespace

// ---- Headers and payloads ----

PageHeader MakePageHeader(bool image, const ProgramStep& step, uint32_t payloadLength) {
    PageHeader h;
    // Bytes not set below keep 0xFF: a text page leaves byte 3 at 0xFF, and byte 5 stays 0xFF
    // unless the step clears the previous page.
    h.fill(0xFF);
    h[0] = image ? 'B' : 'A';
    // Only the low 16 bits of the time and of the payload length fit. A 70000-byte payload would
    // read as 4464, which is why ReadPage refuses images above 0xFFFF bytes.
    IntToBytesBE(static_cast<uint32_t>(step.Time) & 0xFFFF, &h[1], 2);
    if (image) h[3] = DigitByte(step.Effect);
    h[4] = DigitByte(step.Speed);
    if (step.ClearPrevious) h[5] = '1';
    IntToBytesBE(payloadLength & 0xFFFF, &h[6], 2);
    return h;
}

int BuildLiveStepHeader(uint8_t* header, const ProgramStep& step, uint32_t pixelLength) {
    std::fill(header, header + 8, 0x00);
    header[0] = 'B';
    IntToBytesBE(static_cast<uint32_t>(step.Time) & 0xFFFF, header + 1, 2);
    header[3] = DigitByte(step.Effect);
    header[4] = DigitByte(step.Speed);
    header[5] = step.ClearPrevious ? '1' : 0xFF;
    // The length counts the 8 header bytes, so 1536 pixel bytes give 1544.
    IntToBytesBE((pixelLength + 8) & 0xFFFF, header + 6, 2);
    return 8;
}

namespace {

// Counters, laps and the kinds reserved beside them travel as blanks.
bool HasCountedField(const std::string& text) {
    // The search goes on from p + 1, and the kind is the character two past the code's start. A
    // code too close to the end has no kind and ends the search.
    for (size_t p = text.find(LiveFieldCode); p != std::string::npos; p = text.find(LiveFieldCode, p + 1)) {
        if (p + 2 >= text.size()) break;
        if (IsCounterType(Base36DigitValue(text[p + 2]))) return true;
    }
    return false;
}

bool AppendFrame(uint8_t* buffer, int& pos, const std::string& text, bool blink, int digit2, int lineCode,
                 std::string* error) {
    // Long-form frames carry the whole text: refuse what passes the frame buffer.
    if (text.size() + 5 > CompilerFrameSize && lineCode >= 128 && lineCode <= 255 && lineCode != ClearDisplayLineCode) {
        if (error) *error = "Text line too long for one frame (" + std::to_string(text.size()) + " characters)";
        return false;
    }
    uint8_t frame[CompilerFrameSize];
    const int n = FormatTextLineFrame(frame, text, blink, 0, digit2, lineCode);
    // Room for this frame, its 0x0D and the closing 0x00.
    if (static_cast<size_t>(pos) + n + 2 > CompilerPageSize) {
        if (error) *error = "Text page too large for one page (over " + std::to_string(CompilerPageSize) + " bytes)";
        return false;
    }
    std::copy(frame, frame + n, buffer + pos);
    pos += n;
    buffer[pos++] = 0x0D;
    return true;
}

}  // namespace

int TextPageToCommands(uint8_t* buffer, const std::vector<std::string>& lines, const LineAddressTable& table,
                       std::string* error) {
    int pos = 0;
    // First pass: cell lines in file order, each addressed through the table by column, row and
    // slot.
    for (const std::string& line : lines) {
        const CellKey k = ParseCellLine(line);
        if (!k.ok) continue;
        // Positions beyond the address table have no line to address.
        if (k.column >= LineAddressColumns || k.row >= LineAddressRows || k.slot >= LineSlots) continue;
        const int address = table.Address[k.column][k.row][k.slot];
        std::string text = TextAfter(line, "=");
        const bool blink = HasText(text, BlinkCode);
        // A blinking cell sends field 1 of its text split at BlinkCode, with the blink flag set in
        // the frame.
        if (blink) text = FieldByText(text, 1, BlinkCode);
        if (HasCountedField(text)) text.clear();
        if (!AppendFrame(buffer, pos, text, blink, -1, address, error)) return -1;
    }
    // Second pass: scrolling rows follow all cells, wherever they stand in the file. Row r goes
    // out as line code r + 128, with its height as the second digit.
    for (const std::string& line : lines) {
        const RowRecord r = ParseRowLine(line);
        if (!r.ok) continue;
        if (r.row > 127) continue;  // no line code for it
        if (!AppendFrame(buffer, pos, r.text, false, r.height, r.row + 128, error)) return -1;
    }
    // The returned length counts the closing 0x00, so a page with no usable line gives 1.
    buffer[pos] = 0x00;
    return pos + 1;
}

bool IsUsableStepFileField(const std::string& field) {
    const std::string name = Trim(field);
    if (name.empty()) return false;
    if (std::any_of(field.begin(), field.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return false;
    // Blanks around a page name would make it no page at all, silently: the editor shows it trimmed.
    if (name != field) {
        // Blanks are refused only around page names. " page.txt" is refused, while " notes.doc"
        // passes and CompilePage skips it as no page.
        const std::string ext = ExtractFileExt(name);
        if (ext == ".txt" || ext == ".bmp") return false;
    }
    return true;
}

bool IsBareFileName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

// ---- TGrafici ----

TGrafici::TGrafici() {
    ImageBase = ProgramFolder() + "Images";
    FontFile = PanelFontFile();
}

bool TGrafici::Fail(const std::string& why) {
    LastError = why;
    return false;
}

std::string TGrafici::GeometryFolder() const {
    // Two modules across and three down, at 96 by 16 dots, give ImageBase + "_192_48/".
    return ImageBase + "_" + std::to_string(Geometry.WallWidth()) + "_" + std::to_string(Geometry.WallHeight()) + "/";
}

std::string TGrafici::AskNewFileName(const std::string& proposal, const std::string& ext, bool& accepted) {
    accepted = false;
    const std::string folder = GeometryFolder();
    // The free name is looked up before the folder exists; then the folder is created and the
    // proposal's extension dropped for the prompt.
    std::string name = NextFreeFileName(proposal, 1, folder);
    if (!DirectoryExists(folder)) CreateDir(folder);
    name = ChangeFileExt(name, "");
    if (!Prompter().InputQuery("File", "Write a name", name)) return "";
    // One file a name whatever its letter case: a name in use in another case is that
    // file, and it is written under its own spelling.
    bool exists = false;
    std::string why;
    const std::string path = NewFilePath(folder, name + ext, exists, why);
    if (path.empty()) {
        ShowMessage(why);
        return "";
    }
    if (exists && MessageBox("Write in the existing file?", "Panelwright", TButtons::YesNo) != TAnswer::Yes)
        return "";
    accepted = true;
    return path;
}

std::string TGrafici::AskImageFileName(const TBitmap& bitmap) {
    bool accepted;
    const std::string path = AskNewFileName("Image.bmp", ".bmp", accepted);
    if (!accepted) return "";
    if (!bitmap.SaveToFile(path)) {
        ShowMessage("Cannot write " + path);
        return "";
    }
    return path;
}

std::string TGrafici::AskProgramFileName() {
    bool accepted;
    const std::string path = AskNewFileName("Program.prg", ".prg", accepted);
    if (!accepted) return "";
    if (!WriteFileAtomic(path, "")) {
        ShowMessage("Cannot write " + path);
        return "";
    }
    return path;
}

bool TGrafici::PrepareBitmapForPanel(TBitmap& bitmap, bool invert) const {
    // A wall with no modules across or down leaves the bitmap untouched and returns false.
    if (Geometry.ModulesAcross * Geometry.ModulesDown == 0) return false;
    // Stored bottom-up, the mirrored picture's first row is its top row.
    bitmap.FlipVertical();
    if (invert) bitmap.InvertLitDots();
    return true;
}

bool TGrafici::CopyBitmapAt(TBitmap& target, const TBitmap& source, int x, int y) const {
    for (int sy = 0; sy < source.Height(); ++sy)
        for (int sx = 0; sx < source.Width(); ++sx) target.SetPixel(x + sx, y + sy, source.Pixel(sx, sy));
    return true;
}

void TGrafici::RenderTextFile(TBitmap& bitmap, const std::string& fileName) {
    std::string bytes;
    if (!ReadFileBytes(fileName, bytes)) return;
    // In the 1-bit page the blink colour shows lit, like the text colour.
    bitmap.Reset(Geometry.WallWidth(), Geometry.WallHeight(), TPixelFormat::pf1bit, BackgroundColour);
    // The font is loaded only when empty, so while the file cannot be loaded each call tries
    // again.
    if (Font.Empty()) LoadFont();
    RenderTextLines(bitmap, SplitLines(bytes));
}

void TGrafici::RenderTextLines(TBitmap& bitmap, const std::vector<std::string>& lines) {
    // ScrollRow ends as the row of the last scrolling line in the page, or -1 when there is none.
    ScrollRow = -1;
    for (const std::string& line : lines) {
        const RowRecord r = ParseRowLine(line);
        // A line is tried as a scrolling row first. It is then drawn at x 0 and y row * 8 at its
        // own height, and never also as a cell.
        if (r.ok) {
            ScrollRow = r.row;
            DrawTextCell(bitmap, r.text, 0, r.row * PanelGeometry::CellHeight, r.height);
            continue;
        }
        const CellKey k = ParseCellLine(line);
        if (!k.ok) continue;
        DrawTextCell(bitmap, TextAfter(line, "="), Geometry.CellX(k.column, k.slot), Geometry.CellY(k.row, k.slot), -1);
    }
}

std::string TGrafici::CellSampleText(const std::string& text, bool& blink) const {
    blink = false;
    char buf[32];
    // The first field code found decides the sample. The numbers are taken modulo 100 so each
    // sample stays 8 characters.
    if (HasText(text, PW_SECT "O4")) {
        const TDateParts n = LocalNow();
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", n.hour % 100, n.minute % 100, n.second % 100);
        return buf;
    }
    if (HasText(text, PW_SECT "OB")) {
        const TDateParts n = LocalNow();
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", n.day % 100, n.month % 100, n.year % 100);
        return buf;
    }
    if (HasText(text, PW_SECT "OE")) return " +24\xB0" "C  ";
    if (HasText(text, PW_SECT "OH")) return " RH99%  ";
    const size_t radar = text.find(PW_SECT "OR");
    if (radar != std::string::npos) {
        // The code's bytes are read from where it begins, past any blink prefix.
        LineField f;
        DecodeRadarField(text.substr(radar), f);
        return PadText(RadarSampleText(f), 8, 0);
    }
    if (HasText(text, LiveFieldCode)) return std::string(8, ' ');
    // Plain text shows its first 8 characters, padded. Blink is found only if its code lies in
    // those 8, and the blinking text is then taken from field 1 after BlinkCode.
    std::string s = PadText(text.substr(0, 8), 8, 0);
    if (HasText(s, BlinkCode)) {
        blink = true;
        s = PadText(FieldByText(text, 1, BlinkCode).substr(0, 8), 8, 0);
    }
    return s;
}

void TGrafici::DrawTextCell(TBitmap& bitmap, const std::string& text, int x, int y, int scale) {
    const int cw = TPanelFont::GlyphColumns;
    // A scrolling line draws up to 255 characters, each glyph scale times wider. It stops at the
    // first glyph that starts past the right edge, and it never uses the blink colour.
    if (scale == 1 || scale == 2) {
        const size_t count = std::min<size_t>(text.size(), 255);
        for (size_t i = 0; i < count; ++i) {
            const int cx = x + static_cast<int>(i) * cw * scale;
            if (cx >= bitmap.Width()) break;  // the rest is clipped anyway
            DrawGlyph(bitmap, text[i], TextColour, BackgroundColour, cx, y, scale, scale);
        }
        return;
    }
    bool blink;
    const std::string s = CellSampleText(text, blink);
    const TColor on = blink ? BlinkColour : TextColour;
    // A cell always draws the 8 sample characters at scale 1, in the blink colour when the sample
    // blinks.
    for (int i = 0; i < 8; ++i) DrawGlyph(bitmap, s[i], on, BackgroundColour, x + i * cw, y, 1, 1);
}

void TGrafici::DrawGlyph(TBitmap& bitmap, char ch, TColor on, TColor off, int x, int y, int dw, int dh) {
    int code = static_cast<unsigned char>(ch);
    if (UseCharMap) code = CharMap[static_cast<size_t>(code)];
    uint8_t rows[TPanelFont::GlyphRows];
    for (int r = 0; r < TPanelFont::GlyphRows; ++r) rows[r] = Font.CodeRow(code, r);
    bitmap.DrawPattern(x, y, rows, TPanelFont::GlyphRows, TPanelFont::GlyphColumns, dw, dh, on, off);
}

void TGrafici::StretchDoubleHeight(TBitmap& bitmap, const LineAddressTable& table) const {
    constexpr int cw = PanelGeometry::CellWidth, ch = PanelGeometry::CellHeight;
    const int mw = Geometry.ModuleWidth, mh = Geometry.ModuleHeight;
    // The quarter each magnified module shows, taken before any is written: a module's
    // magnified dots may fall on another's when the modules are smaller than the picture.
    struct Source {
        int x0, y0;
        std::array<TColor, cw * ch> dots;
    };
    std::vector<Source> sources;
    for (int mx = 0; mx < 5 && mx * mw < bitmap.Width(); ++mx)
        for (int my = 0; my < 5 && my * mh < bitmap.Height(); ++my) {
            if (table.HeightMode[mx][my] != 2) continue;
            // Module row my holds text rows 2my and 2my + 1 at 8 dots a row, so the module with
            // the scrolling line is left as drawn.
            if (ScrollRow == 2 * my || ScrollRow == 2 * my + 1) continue;
            Source& s = sources.emplace_back();
            s.x0 = mx * mw;
            s.y0 = my * mh;
            // Only the module's top-left 48 by 8 dots are kept, and each becomes a 2 by 2 block.
            // For module (1, 0) at 96 by 16, source (96..143, 0..7) lands on (96..191, 0..15).
            for (int j = 0; j < ch; ++j)
                for (int i = 0; i < cw; ++i) s.dots[static_cast<size_t>(j * cw + i)] = bitmap.Pixel(s.x0 + i, s.y0 + j);
        }
    for (const Source& s : sources)
        for (int j = 0; j < ch; ++j)
            for (int i = 0; i < cw; ++i) {
                const int x = s.x0 + 2 * i, y = s.y0 + 2 * j;
                bitmap.FillRect(x, y, x + 2, y + 2, s.dots[static_cast<size_t>(j * cw + i)]);
            }
}

// ---- Compiler ----

ProgramStep TGrafici::ParseProgramLine(const std::string& line) {
    ProgramStep s;
    // Fields are split at '/': the name, then the time after 'C', 'E' for clear (only "1" clears),
    // the effect after 'M' and the speed after 'S'. The second DigitsValue arguments, 2, 0 and 3,
    // match ProgramStep's defaults.
    s.FileName = FieldByChar(line, 0, '/');
    s.Time = DigitsValue(FieldByChar(FieldByChar(line, 1, '/'), 1, 'C'), 2);
    s.ClearPrevious = Trim(TextAfter(FieldByChar(line, 2, '/'), "E")) == "1";
    s.Effect = DigitsValue(Trim(TextAfter(FieldByChar(line, 3, '/'), "M")), 0);
    s.Speed = DigitsValue(Trim(TextAfter(FieldByChar(line, 4, '/'), "S")), 3);
    return s;
}

bool TGrafici::CompileProgram(TMemoryStream& stream, THeaders& headers, const LineAddressTable& table) {
    LastError.clear();
    // The stream starts as MinProgramSize zero bytes, and the pages are written from its start.
    stream.Clear();
    // Sized once for a full bank: the pages are appended without reallocating.
    stream.Reserve(BankCapacityBytes);
    const std::vector<uint8_t> zeros(MinProgramSize, 0);
    stream.Write(zeros.data(), zeros.size());
    stream.SetPosition(0);
    if (!IsBareFileName(headers.Name)) return Fail("Invalid program file name " + headers.Name);
    const std::string path = GeometryFolder() + headers.Name;
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return Fail("Program file not found: " + headers.Name);
    int32_t newest = FileAge(path);
    int number = 0;
    TPageCache pages;
    for (const std::string& line : SplitLines(bytes)) {
        // The count includes blank lines, so the number in a message is the file's own line.
        ++number;
        if (Trim(line).empty()) continue;
        ProgramStep step = ParseProgramLine(line);
        // The operator finds the step by its line.
        const std::string at = "line " + std::to_string(number) + ": ";
        if (!IsUsableStepFileField(step.FileName)) return Fail(at + "no usable file name in \"" + line + "\"");
        if (!CompilePage(stream, step, table, &pages)) return Fail(at + LastError);
        // DOS date-times compare as unsigned: years from 2044 set the top bit.
        if (static_cast<uint32_t>(step.FileAge) > static_cast<uint32_t>(newest) && step.FileAge != -1)
            newest = step.FileAge;
    }
    headers.Date = newest;
    return true;
}

bool TGrafici::CompilePageFile(TMemoryStream& stream, ProgramStep& step, const LineAddressTable& table) {
    return CompilePage(stream, step, table, nullptr);
}

bool TGrafici::CompilePage(TMemoryStream& stream, ProgramStep& step, const LineAddressTable& table,
                           TPageCache* cache) {
    const std::string ext = ExtractFileExt(step.FileName);
    // Only these two extensions are pages. A step naming anything else, such as a ".prg", writes
    // nothing and does not stop the compile.
    if (ext != ".txt" && ext != ".bmp") return true;  // not a page: skipped
    if (!IsBareFileName(step.FileName)) return Fail("Invalid page file name " + step.FileName);
    TCompiledPage own;
    TCompiledPage* page = &own;
    // A cached page is reused by its exact name. On a miss it is read into own and, when there is
    // a cache, moved into it.
    if (cache) {
        const auto found = cache->find(step.FileName);
        if (found != cache->end()) page = &found->second;
    }
    if (page == &own) {
        if (!ReadPage(own, step, table)) {
            // A failed read still hands the page's date (-1 when not found) back to the step.
            step.FileAge = own.Age;
            return false;
        }
        if (cache) page = &cache->emplace(step.FileName, std::move(own)).first->second;
    }
    step.FileAge = page->Age;
    // The header comes from this step's time, effect and speed, so one cached page can go out
    // under different headers.
    const PageHeader h = MakePageHeader(page->Image, step, static_cast<uint32_t>(page->Bytes.size()));
    stream.Write(h.data(), h.size());
    stream.Write(page->Bytes.data(), page->Bytes.size());
    return true;
}

bool TGrafici::ReadPage(TCompiledPage& page, const ProgramStep& step, const LineAddressTable& table) {
    page.Image = ExtractFileExt(step.FileName) == ".bmp";
    std::string why;
    const std::string path = ResolveFileName(GeometryFolder(), step.FileName, &why);
    // Age -1 marks a file that was not resolved or has no date; ResolveFileName's own reason is
    // preferred in the message.
    page.Age = path.empty() ? -1 : FileAge(path);
    if (page.Age == -1) return Fail(why.empty() ? "Page file not found: " + step.FileName : why);
    std::string bytes;
    if (!page.Image) {
        if (!ReadFileBytes(path, bytes)) return Fail("Cannot read " + step.FileName);
        uint8_t buffer[CompilerPageSize];
        const int n = TextPageToCommands(buffer, SplitLines(bytes), table, &why);
        if (n < 0) return Fail(step.FileName + ": " + why);
        page.Bytes.assign(buffer, buffer + n);
        return true;
    }
    if (!ReadFileBytes(path, bytes)) return Fail(step.FileName + ": Cannot read " + path);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // A black-and-white picture, the common case, goes to its page bytes directly (a
    // wall of no modules leaves pictures as they are, see PrepareBitmapForPanel).
    const bool wall = Geometry.ModulesAcross * Geometry.ModulesDown != 0;
    // Without a wall, or when MonochromePageFile cannot convert the picture, it is decoded,
    // mirrored, inverted and saved. Without a wall PrepareBitmapForPanel does nothing, so the
    // picture is saved as decoded.
    if (!wall || !MonochromePageFile(data, bytes.size(), page.Bytes)) {
        TBitmap bitmap;
        if (!bitmap.LoadFromBytes(data, bytes.size(), &why)) return Fail(step.FileName + ": " + why);
        PrepareBitmapForPanel(bitmap, true);
        page.Bytes = bitmap.SaveToBytes();
    }
    if (page.Bytes.size() > 0xFFFF)
        return Fail(step.FileName + ": image too large for one page (" + std::to_string(page.Bytes.size()) + " bytes)");
    return true;
}
