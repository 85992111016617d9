// "Text" page: live sending of lines, the scrolling line, brightness, speed,
// clear display and the lines of an Excel sheet, and the scrolling preview.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

#include "ClientSocket.h"
#include "Files.h"
#include "Hourglass.h"
#include "LedMatrix.h"
#include "LineFields.h"
#include "PgPrograms.h"
#include "PgText.h"
#include "Platform.h"
#include "QtPlatform.h"
#include "TextLine.h"
#include "TextRows.h"
#include "Unit1.h"
#include "Unitfile.h"
#include "Unitsrv.h"
#include "Utils.h"
#include "WidgetState.h"
#include "XlsReader.h"
#include "XlsText1252.h"

namespace {
// Every device action on this page tries twice with this timeout, except where a call passes its
// own values.
constexpr int TextTries = 2;
constexpr int TextTimeout = 2000;

}  // namespace

// Nothing is sent without SA. Each line passes through FrameSafeText and carries TBLum's current
// value and ScrollHeight.
void TPgText::SendLine(const std::string& text, int lineCode, bool blink) {
    if (!SA) return;
    SA->SendTextLine(FrameSafeText(text), lineCode, blink, TBLum->value(), ScrollHeight);
}

bool TPgText::LinkOpen() const {
    if (!SA) return false;
    return SA->LineOpen();
}

// ---------------------------------------------------------------- lines

void TPgText::GBSelTestoClick() {
    // The sending label is shown and repainted at once, and THide hides it again on every return
    // path, including the busy and error exits.
    ISend->show();
    ISend->repaint();
    struct THide {
        QLabel* l;
        ~THide() { l->hide(); }
    } hide{ISend};
    // While the window is busy, nothing is sent.
    if (F.Busy) return;
    int x, y, n;
    if (!FindFocusedLineEditor(x, y, n)) {
        ShowMessage("Select the text to send");
        return;
    }
    const int address = F.LineAddresses.Address[x][y][n];
    // An address of -1 means no line number has been set for this slot.
    if (address == -1) {
        ShowMessage("There is no line. Set the number line in the page 'Line conf.'.");
        return;
    }
    TDeviceAction action(F, ControllerAddress, TextTries, TextTimeout);
    // If the device action cannot be opened, nothing is sent.
    if (!action) return;
    SendLine(EncodeLineEditor(F.LineFields, x, y, n, EditorText(x, y, n)), address, F.LineFields.Cells[x][y][n].blink);
}

void TPgText::InviaLineaExecute() {
    TDeviceAction action(F, ControllerAddress, TextTries, TextTimeout);
    if (!action) return;
    ProcessMessages();
    int x, y, n;
    // With no focused editor, slot 0 of module 0,0 is sent, with trailing spaces trimmed.
    if (!FindFocusedLineEditor(x, y, n)) x = y = n = 0;
    SendLine(TrimRight(EncodeLineEditor(F.LineFields, x, y, n, EditorText(x, y, n))), F.LineAddresses.Address[x][y][n],
             F.LineFields.Cells[x][y][n].blink);
}

void TPgText::SendWallLines(bool all) {
    TDeviceAction action(F, ControllerAddress, TextTries, TextTimeout);
    if (!action) return;
    ProcessMessages();
    // Only modules inside both the wall size and the editor grid are sent.
    const int across = std::min(F.Across(), F.MaxAcross), down = std::min(F.Down(), F.MaxDown);
    for (int x = 0; x < across; ++x)
        for (int y = 0; y < down; ++y) {
            // A module whose height mode is 2 has its single line in slot 0; any other module
            // sends all four slots.
            const int cells = F.LineAddresses.HeightMode[x][y] == 2 ? 1 : 4;
            for (int n = 0; n < cells; ++n) {
                const std::string text = TrimRight(EncodeLineEditor(F.LineFields, x, y, n, EditorText(x, y, n)));
                // With all false, lines that are empty after trimming are skipped; with all true
                // they are sent as empty lines.
                if (!all && text.empty()) continue;
                SendLine(text, F.LineAddresses.Address[x][y][n], F.LineFields.Cells[x][y][n].blink);
                Sleep(10);
            }
        }
}

void TPgText::GBInviaTuttiTestiClick() { SendWallLines(false); }
void TPgText::GBInviaTuttiClick() { SendWallLines(true); }

// ---------------------------------------------------------------- scrolling line, brightness, speed

void TPgText::SendScrollText(const std::string& text, bool start) {
    // The scrolling line is sent with NoAddress, not the controller's address.
    TDeviceAction action(F, NoAddress, TextTries, TextTimeout);
    if (!action) return;
    ProcessMessages();
    // Starting sends the text on the scroll line code; stopping sends a fixed text on the stop
    // code.
    if (start)
        SendLine(text, ScrollLineCode, false);
    else
        SendLine("12345678", StopScrollLineCode, false);
    Sleep(10);
    // After either one, the speed slider's value follows on the brightness line code.
    SendLine(std::to_string(TBScroll->value()), BrightnessLineCode, false);
}

void TPgText::GBInviaScrollTextClick() {
    // The line code (128 plus the checked row) is taken at send time, then the preview restarts
    // from its first step.
    ScrollLineCode = CheckedScrollLineCode();
    SendScrollText(S(EdtScroll->text()), true);
    StepScrollPreview(true);
}

void TPgText::GBStopScrollTextClick() { SendScrollText("", false); }

void TPgText::TBLumChange() {
    TDeviceAction action(F, ControllerAddress, TextTries, TextTimeout);
    if (!action) return;
    ProcessMessages();
    // The text is empty; the brightness value travels with every line that SendLine sends.
    SendLine("", BrightnessLineCode, false);
}

void TPgText::GBUpdateLuxClick() { TBLumChange(); }

void TPgText::TBScrollChange() {
    // Ignored while the window is starting, so setting the slider during start-up sends nothing.
    if (F.Starting) return;
    TDeviceAction action(F, ControllerAddress, TextTries, TextTimeout);
    if (!action) return;
    ProcessMessages();
    SendLine(std::to_string(TBScroll->value()), BrightnessLineCode, false);
}

void TPgText::GBResetClick() {
    TDeviceAction action(F, ControllerAddress, TextTries, TextTimeout);
    if (!action) return;
    ProcessMessages();
    // The program preview stops, and no step or stored program is shown as playing.
    F.PgPrograms->GBStopClick();
    F.PgPrograms->ClearPlayFlags();
    // Running counters of the wall stop.
    const int across = std::min(F.Across(), F.MaxAcross), down = std::min(F.Down(), F.MaxDown);
    for (int x = 0; x < across; ++x)
        for (int y = 0; y < down; ++y) {
            // Single-line modules (height mode 2) have only slot 0 to stop; other modules have
            // four slots.
            const int cells = F.LineAddresses.HeightMode[x][y] == 2 ? 1 : 4;
            for (int n = 0; n < cells; ++n) F.LineFields.Cells[x][y][n].running = false;
        }
    // The scrolling stops first, then after a 50 pause the display is cleared.
    SendLine("1234567890", StopScrollLineCode, false);
    Sleep(50);
    SendLine("1234567890", ClearDisplayLineCode, false);
}

// ---------------------------------------------------------------- Excel lines

// The names dialog's Excel file ("Xls" / "File" of the settings until the dialog exists).
std::string TPgText::XlsSourceFile() const {
    return FrmFile ? S(FrmFile->EdtXls->text()) : F.Settings.XlsFile;
}

void TPgText::XlsExecute() {
    // The sheet is checked before anything is connected: a bad file sends nothing.
    const std::string path = XlsSourceFile();
    if (path.empty() || !FileExists(path)) {
        ShowMessage("Check the file");
        return;
    }
    // Line r is cell B(r + 1), the grid's column 1, row r: the sheet's first row and its
    // column A are not sent, and nothing else is read.
    constexpr int LineColumn = 1;
    XlsCellRange range;
    range.firstRow = 1;
    // Grid rows 1 through MaxLineAddress of column 1 are read, so each line address has one cell.
    range.lastRow = F.MaxLineAddress;
    range.columns = {LineColumn};
    XlsSheet sheet;
    std::string error;
    bool read = false;
    {
        THourglass cursor;
        read = ReadXlsSheet(path, range, sheet, &error);
    }
    if (!read) {
        ShowMessage(error);
        return;
    }
    // A text the wall's character set cannot hold would go out changed ('?'): say so, send nothing.
    std::string rows;
    for (const XlsCellRef& c : XlsCellsOutside1252(sheet))
        if (c.column == LineColumn && c.row >= 1 && c.row <= F.MaxLineAddress)
            rows += (rows.empty() ? "" : ", ") + std::to_string(c.row + 1);
    if (!rows.empty()) {
        ShowMessage("These rows of the sheet have characters the display cannot show: " + rows +
                    ". Correct them in the sheet.");
        return;
    }
    // The action opens on address 0, and sheet row r is sent as line r.
    TDeviceAction action(F, 0, TextTries, TextTimeout);
    if (!action) return;
    for (int r = 1; r <= F.MaxLineAddress; ++r) SendLine(sheet.At(r, LineColumn).text, r, false);
}

// ---------------------------------------------------------------- scrolling preview

void TPgText::StepScrollPreview(bool restart) {
    // Collects the scroll text, height, wall width, speed and slider range; the free
    // StepScrollPreview advances ScrollPreview and returns the text to show.
    ScrollPreviewInput in;
    in.text = S(EdtScroll->text());
    in.height = ScrollHeight;
    in.across = F.Across();
    in.speed = TBScroll->value();
    in.minSpeed = TBScroll->minimum();
    in.maxSpeed = TBScroll->maximum();
    in.labelShown = Shown(GLPreviewScroll);
    in.restart = restart;
    const std::string shown = ::StepScrollPreview(ScrollPreview, in);
    // The label is rewritten only when the shown text changes.
    if (GLPreviewScroll->Line(0) != shown) GLPreviewScroll->SetLine(0, shown);
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::GBSelTestoClick() { PgText->GBSelTestoClick(); }
// The window's actions and clicks forward to the text page unchanged.
void TForm1::InviaLineaExecute() { PgText->InviaLineaExecute(); }
void TForm1::GBInviaTuttiTestiClick() { PgText->GBInviaTuttiTestiClick(); }
void TForm1::GBInviaTuttiClick() { PgText->GBInviaTuttiClick(); }
void TForm1::GBInviaScrollTextClick() { PgText->GBInviaScrollTextClick(); }
void TForm1::GBStopScrollTextClick() { PgText->GBStopScrollTextClick(); }
void TForm1::TBLumChange() { PgText->TBLumChange(); }
void TForm1::GBUpdateLuxClick() { PgText->GBUpdateLuxClick(); }
void TForm1::TBScrollChange() { PgText->TBScrollChange(); }
void TForm1::GBResetClick() { PgText->GBResetClick(); }
void TForm1::XlsExecute() { PgText->XlsExecute(); }
