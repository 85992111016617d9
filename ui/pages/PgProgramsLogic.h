#pragma once
// Rules of the "Programs" and "Memory Manag." pages that need no widget: the bank
// numbers of the send grid, the preview's play state, the rows of the bank list,
// their looks and hints, and the texts of failed bank operations.
#include <cstdint>
#include <string>
#include <vector>

// ---- Banks of the send grid ----

constexpr int FirstProgramBank = 1;
constexpr int LastProgramBank = 16;  // bank 17 holds the names file, never a program

inline bool IsProgramBank(int bank) { return bank >= FirstProgramBank && bank <= LastProgramBank; }

// One data row of the send grid: the bank cell's text and its check box.
struct TSendRow {
    std::string bank;
    bool ticked = false;
};

// The bank a row gets: with ticked clear, wanted itself; otherwise wanted when no
// other ticked row (rows counted from 1) holds it, else the lowest bank that none of
// them holds. 0 when there is none: a program bank is 1..16.
int FreeBankNumber(int wanted, int row, bool tickedOnly, const std::vector<TSendRow>& rows);
// A typed bank cell kept to 1..16 (digits only; other texts stay as they are).
std::string ClampBankText(const std::string& text);
// The bank a row's program goes to: its cell's number when all digits, else the row
// number; 0 when that is no program bank.
int BankOfRow(const std::string& bankText, int row);

// ---- The preview ----

struct TPreviewState {
    bool Playing = false;
    int Step = 0;       // the step shown (line k of the step lines)
    int Elapsed = 0;    // seconds it has been shown
    int StepTime = 0;   // its time
};
enum class TNavButton { Play, Prev, Back, Step, Next };

// One second of play. show is set when the step to show changed (then the caller
// draws step Step, or the selected grid row when useSelected); the caller runs it
// only while playing and idle.
struct TPreviewTick {
    bool show = false;
    bool useSelected = false;
};
TPreviewTick TickPreview(TPreviewState& s, int lineCount, const std::vector<int>& stepTimes);
void PressNav(TPreviewState& s, TNavButton button, int lineCount);
void StopPreview(TPreviewState& s);
// "2/5  -  Logo.bmp"
std::string PreviewCaption(int step, int lineCount, const std::string& fileName);
// The label of the step count: "", "1 file", "n files".
std::string StepCountText(int steps);

// ---- The bank list of the memory page ----

// What a list read got for one bank: whether its header came, and the stored name and
// info line (both empty for an empty bank).
struct TBankRead {
    bool read = false;
    std::string name, info;
};

struct TBankListRow {
    std::string play, name, size, date;  // "-" in each for an empty bank
    bool stored = false;
    bool fits = false;  // made for this wall's size
    bool read = true;   // false: the display did not answer for this bank
};
// A bank as ReadBankList gives it (name with extension, "percent;date;fits").
TBankListRow BankListRowOf(const std::string& name, const std::string& info);
// The row of a bank as the last read found it: a bank that did not answer is marked
// "Not read" ("?" in the other columns), neither empty nor stored.
TBankListRow BankListRowOf(const TBankRead& bank);

// What the operator is told after a list read ("" when every bank answered): the link's
// no-answer (or damaged-replies) sentence, and when some banks did answer, the ones not read.
std::string BankListReadMessage(const std::vector<TBankRead>& banks, bool damaged);

enum class TBankRowLook { Empty, Incompatible, Playing, Stored, NotRead };
// By what the last read found: storedName is the bank's program as stored ("" for none).
TBankRowLook BankRowLook(const std::string& storedName, bool read, bool fits, bool playing);
struct TRowStyle {
    uint32_t colour = 0;  // Windows colour value
    bool bold = false;
    bool underline = false;
    int image = -1;       // of the play column
};
TRowStyle BankRowStyle(TBankRowLook look);
constexpr int StoredImage = 56;
constexpr int RunningImage = 58;

// The hint of a cell of the bank list ("" for none): only a bank that holds a program
// (storedName, with its extension) has hints.
std::string BankListHint(const std::string& storedName, int column, bool online, bool fits);
// The hint of a cell of the send grid.
std::string SendGridHint(const std::string& text, int column);

// ---- Failures ----

// The bank link's last error in words, for the messages of failed uploads and erasures.
std::string BankLinkErrorText(int code);
