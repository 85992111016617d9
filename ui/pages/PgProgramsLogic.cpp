/*
 * Widget-free rules of the Programs and memory pages: the bank numbers of the send grid, the
 * preview's one-second step machine, and the rows, looks, hints and failure texts of the bank
 * list. The preview functions work on a TPreviewState that the page copies out of its own fields
 * and writes back after each call.
 */
#include "PgProgramsLogic.h"

#include <set>

#include "Files.h"
#include "LinkBase.h"
#include "Utils.h"

// ---------------------------------------------------------------- banks of the send grid

int FreeBankNumber(int wanted, int row, bool tickedOnly, const std::vector<TSendRow>& rows) {
    if (!tickedOnly) return IsProgramBank(wanted) ? wanted : 0;
    std::set<int> used;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Row is 1-based; the row itself and unticked rows never block a bank.
        if (static_cast<int>(i) + 1 == row || !rows[i].ticked) continue;
        const int bank = DigitsValue(rows[i].bank, 0);
        if (IsProgramBank(bank)) used.insert(bank);
    }
    // Example: wanted 3 while other ticked rows hold 1 and 3 gives 2; when all 16 are taken the
    // loop finds none and 0 comes back.
    if (IsProgramBank(wanted) && !used.count(wanted)) return wanted;
    for (int bank = FirstProgramBank; bank <= LastProgramBank; ++bank)
        if (!used.count(bank)) return bank;
    return 0;
}

std::string ClampBankText(const std::string& text) {
    if (!IsDigits(text)) return text;
    // A long run of digits is above 16 whatever it says.
    const int v = DigitsValue(text, LastProgramBank + 1);
    // "0" becomes "1", and "20" or a very long digit run becomes "16".
    if (v < FirstProgramBank) return std::to_string(FirstProgramBank);
    if (v > LastProgramBank) return std::to_string(LastProgramBank);
    return text;
}

int BankOfRow(const std::string& bankText, int row) {
    // A non-digit or empty cell falls back to the row number, so row 17 then gets 0.
    const int bank = IsDigits(bankText) ? DigitsValue(bankText, 0) : row;
    return IsProgramBank(bank) ? bank : 0;
}

// ---------------------------------------------------------------- the preview

TPreviewTick TickPreview(TPreviewState& s, int lineCount, const std::vector<int>& stepTimes) {
    TPreviewTick t;
    // A negative Elapsed (after StopPreview) or a used-up step moves on; Step wraps to 0 when it
    // falls outside 0..lineCount-1.
    if (s.Elapsed < 0 || s.Elapsed >= s.StepTime) {
        ++s.Step;
        if (s.Step < 0 || s.Step >= lineCount) s.Step = 0;
        s.Elapsed = 0;
    }
    // Elapsed is 0 only on a step's first tick, so show fires once per step; with StepTime 5 the
    // step lasts five ticks. Without a table entry StepTime keeps its old value and the caller
    // draws the selected row.
    if (s.Elapsed == 0) {
        t.show = true;
        if (s.Step < lineCount && s.Step < static_cast<int>(stepTimes.size()))
            s.StepTime = stepTimes[static_cast<size_t>(s.Step)];
        else
            t.useSelected = true;
    }
    ++s.Elapsed;
    return t;
}

void PressNav(TPreviewState& s, TNavButton button, int lineCount) {
    // Each jump sets Elapsed to StepTime so the next tick advances at once, and stores one less
    // than the step wanted: Prev stores -1 and shows step 0, Back from step 3 stores 1 and shows 2
    // (from step 0 it wraps to 0), and Next stores lineCount-2 and shows the last.
    switch (button) {
        case TNavButton::Play: s.Playing = true; break;
        case TNavButton::Prev:
            s.Elapsed = s.StepTime;
            s.Step = -1;
            break;
        case TNavButton::Back:
            s.Elapsed = s.StepTime;
            s.Step -= 2;
            break;
        case TNavButton::Step: s.Elapsed = s.StepTime; break;
        case TNavButton::Next:
            s.Elapsed = s.StepTime;
            s.Step = lineCount - 2;
            break;
    }
}

// The next tick after a new Play then starts at step 0.
void StopPreview(TPreviewState& s) {
    s.Playing = false;
    s.Step = -1;
    s.Elapsed = -1;
}

std::string PreviewCaption(int step, int lineCount, const std::string& fileName) {
    return std::to_string(step + 1) + "/" + std::to_string(lineCount) + "  -  " + fileName;
}

std::string StepCountText(int steps) {
    if (steps <= 0) return "";
    if (steps == 1) return "1 file";
    return std::to_string(steps) + " files";
}

// ---------------------------------------------------------------- the bank list

TBankListRow BankListRowOf(const std::string& name, const std::string& info) {
    TBankListRow r;
    if (info.empty()) {
        r.play = r.name = r.size = r.date = "-";
        return r;
    }
    r.stored = true;
    // Info "85;d;1" gives size "85 %", date d and fits true; play stays empty for a stored bank.
    r.name = ChangeFileExt(name, "");
    r.size = FieldByChar(info, 0, ';') + " %";
    r.date = FieldByChar(info, 1, ';');
    r.fits = FieldByChar(info, 2, ';') == "1";
    return r;
}

TBankListRow BankListRowOf(const TBankRead& bank) {
    if (bank.read) return BankListRowOf(bank.name, bank.info);
    TBankListRow r;
    r.play = r.size = r.date = "?";
    r.name = "Not read";
    r.read = false;
    return r;
}

std::string BankListReadMessage(const std::vector<TBankRead>& banks, bool damaged) {
    std::vector<int> unread;
    for (size_t i = 0; i < banks.size(); ++i)
        if (!banks[i].read) unread.push_back(static_cast<int>(i) + 1);
    if (unread.empty()) return "";
    const std::string sentence = NoAnswerMessage(damaged);
    // Only when some banks did answer are the rest listed, e.g. "Banks 2, 5 and 7 were not read."
    if (unread.size() == banks.size()) return sentence;
    if (unread.size() == 1) return sentence + "\r\nBank " + std::to_string(unread[0]) + " was not read.";
    std::string list;
    for (size_t k = 0; k < unread.size(); ++k) {
        if (k > 0) list += k + 1 == unread.size() ? " and " : ", ";
        list += std::to_string(unread[k]);
    }
    return sentence + "\r\nBanks " + list + " were not read.";
}

TBankRowLook BankRowLook(const std::string& storedName, bool read, bool fits, bool playing) {
    // The check order sets precedence: unread beats everything, an empty name beats fits, and
    // playing matters only for a stored, fitting bank.
    if (!read) return TBankRowLook::NotRead;
    if (storedName.empty()) return TBankRowLook::Empty;
    if (!fits) return TBankRowLook::Incompatible;
    return playing ? TBankRowLook::Playing : TBankRowLook::Stored;
}

TRowStyle BankRowStyle(TBankRowLook look) {
    constexpr uint32_t Navy = 0x800000, Grey = 0x808080, Green = 0x008000;
    switch (look) {
        case TBankRowLook::Empty: return {Navy, true, false, -1};
        case TBankRowLook::Incompatible:
        case TBankRowLook::NotRead: return {Grey, false, false, -1};
        case TBankRowLook::Playing: return {Green, true, true, RunningImage};
        case TBankRowLook::Stored: break;
    }
    return {Navy, true, false, StoredImage};
}

std::string BankListHint(const std::string& storedName, int column, bool online, bool fits) {
    if (storedName.empty()) return "";
    if (column == 1) {
        if (!online) return "Read configuration to set Online modality";
        return fits ? "Click to run/stop program" : "This program isn't compatible with graphic display configuration !";
    }
    if (column == 2) return storedName;
    return "";
}

std::string SendGridHint(const std::string& text, int column) {
    if (text.empty()) return "";
    return column == 0 ? text : "Check programs to send";
}

// ---------------------------------------------------------------- failures

std::string BankLinkErrorText(int code) {
    switch (code) {
        case LinkSuccess: return "no error";
        case LinkPortNotOpened: return "the port did not open (error 1)";
        case LinkNoReply: return "the display did not answer (error 10)";
        case BankLinkBadData: return "the display's answer was garbled (error 20)";
        case BankLinkWriteFailed: return "a block was not written (error 42)";
        case BankLinkOpenFailed: return "the bank did not open (error 43)";
        case BankLinkCommitFailed: return "the bank was not closed (error 44)";
        case LinkBusy: return "the link was busy (error 50)";
        default: return "error " + std::to_string(code);
    }
}
