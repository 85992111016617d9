// "Programs" page: playing the program on screen, and sending one step's page to the wall.
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

#include "Files.h"
#include "LedBitmapView.h"
#include "MemoryStream.h"
#include "PgImageLogic.h"
#include "PgPrograms.h"
#include "PgText.h"
#include "Platform.h"
#include "QtPlatform.h"
#include "TextPage.h"
#include "TextRows.h"
#include "TextLine.h"
#include "Unit1.h"
#include "Unitgraphic.h"
#include "Unitsrv.h"
#include "Utils.h"
#include "WidgetState.h"

namespace {
// Tries and reply timeout of the live step's device action, and the slot that SendFile writes to.
constexpr int StepTries = 2;
constexpr int StepTimeout = 200;
constexpr int StepSlot = 2;
}  // namespace

// Packs the page's preview fields, in TPreviewState's field order, so the logic functions can work
// on a copy.
TPreviewState TPgPrograms::PreviewState() const {
    return {PreviewPlaying, PreviewStep, PreviewElapsed, PreviewStepTime};
}

void TPgPrograms::SetPreviewState(const TPreviewState& s) {
    PreviewPlaying = s.Playing;
    PreviewStep = s.Step;
    PreviewElapsed = s.Elapsed;
    PreviewStepTime = s.StepTime;
}

// ---------------------------------------------------------------- playing on screen

void TPgPrograms::TmFileTimer() {
    // A device action, or a step on its way to the wall, pauses the play without counting.
    if (!PreviewPlaying || StepSending || F.DeviceActionRunning()) {
        // A paused or stopped preview shows no seconds.
        SetCaption(GLSec, QString());
        return;
    }
    TPreviewState s = PreviewState();
    const int lines = static_cast<int>(StepLines.size());
    const TPreviewTick tick = TickPreview(s, lines, StepTimes);
    SetPreviewState(s);
    if (tick.show) {
        std::string path;
        // PreviewStep now holds the new step, which TickPreview kept below the line count on this
        // path. The step line's first '/' field is its file name under the wall's folder. With
        // useSelected the empty path makes PreviewStepFile draw the selected grid row.
        if (!tick.useSelected) path = Folder() + FieldByChar(StepLines[size_t(PreviewStep)], 0, '/');
        PreviewStepFile(path);
        SetCaption(GLFile, Q(PreviewCaption(PreviewStep, lines, ExtractFileName(path))));
    }
    // E.g. "3 / 5 s" on the third tick of a five-second step.
    SetCaption(GLSec, QString("%1 / %2 s").arg(PreviewElapsed).arg(PreviewStepTime));
}

void TPgPrograms::NavButtonClick(TNavButton button) {
    TPreviewState s = PreviewState();
    PressNav(s, button, static_cast<int>(StepLines.size()));
    SetPreviewState(s);
    if (button == TNavButton::Play) {
        SetCaption(GLFile, QString());
        F.KeepTimersForWork();
    }
    // Rebuilds the step tables from the grid so the next tick reads the times as edited.
    BuildProgramLines();
}

void TPgPrograms::GBStopClick() {
    TPreviewState s = PreviewState();
    // Step and Elapsed become -1, so a later Play starts from step 0.
    StopPreview(s);
    SetPreviewState(s);
    SetShown(GBStop, false);
    F.KeepTimersForWork();
}

// ---------------------------------------------------------------- one step to the wall now

bool TPgPrograms::GBInviaClick() {
    const int row = SelectedStepRow();
    const std::string path = CellText(row, ColHidden6);
    BuildProgramLines();
    const int remembered = PreviewStep;
    // SendStepToDisplay takes the step tables' index from PreviewStep, and step k is grid row k +
    // 1, so row 3 uses entry 2. The old value is put back so a running preview keeps its place.
    PreviewStep = row - 1;
    bool sent = false;
    if (!ResolveStepPath(path).empty())
        sent = SendStepToDisplay(path);
    else
        ShowMessage("The file doesn't exist");
    PreviewStep = remembered;
    return sent;
}

bool TPgPrograms::SendStepToDisplay(const std::string& path) {
    // StepSending pauses TmFileTimer while the step goes out; the guard's destructor clears it on
    // every return below, including the early ones.
    StepSending = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{StepSending};
    TDeviceAction action(F, NoAddress, StepTries, StepTimeout);
    if (!action) return false;
    const std::string file = ResolveStepPath(path);
    if (file.empty()) return false;
    // A stopped preview's -1 is read as step 0.
    const size_t step = size_t(std::max(0, PreviewStep));
    const std::string ext = ExtractFileExt(path);
    const int brightness = F.PgText->TBLum->value();
    if (ext == ".txt") {
        std::string why;
        if (!LoadTextPageStep(file, F.Down(), F.LineFields, &why)) {
            ShowMessage(why);
            action.Fail();
            return false;
        }
        // A step beyond the tables rewrites every line, as one that clears first.
        const bool clear = step >= StepClearFlags.size() || StepClearFlags[step];
        // The loops stop at the lesser of the wall's size and the MaxAcross/MaxDown limits.
        const int across = std::min(F.Across(), F.MaxAcross), down = std::min(F.Down(), F.MaxDown);
        for (int x = 0; x < across; ++x)
            for (int y = 0; y < down; ++y) {
                // Height mode 2 means one text line per module, otherwise four.
                const int lines = F.LineAddresses.HeightMode[x][y] == 2 ? 1 : 4;
                for (int n = 0; n < lines; ++n) {
                    const LineFieldEntry& cell = F.LineFields.Cells[x][y][n];
                    // Without clearing, empty lines are skipped so the wall keeps what the
                    // previous step put there.
                    if (clear || !Trim(cell.stepText).empty())
                        SA->SendTextLine(FrameSafeText(cell.stepText), F.LineAddresses.Address[x][y][n],
                                         cell.stepBlink, brightness, F.PgText->ScrollHeight);
                    Sleep(10);
                }
            }
        Sleep(10);
        // With no scroll text for the step, a fixed text goes to StopScrollLineCode instead.
        if (!F.LineFields.StepScrollText.empty())
            SA->SendTextLine(FrameSafeText(F.LineFields.StepScrollText), F.LineFields.StepScrollRow, false, brightness,
                             F.LineFields.StepScrollHeight);
        else
            SA->SendTextLine("1234567890", StopScrollLineCode, false, brightness, F.PgText->ScrollHeight);
    } else if (ext == ".bmp") {
        // The wall takes a wall-size 1-bit picture: any bitmap is read by colour into that
        // form first (exactly black lit).
        TBitmap picture;
        std::string why;
        if (!picture.LoadFromFile(file, &why)) {
            ShowMessage(ExtractFileName(file) + ": " + why);
            action.Fail();
            return false;
        }
        // Called for its effect of bringing the renderer's geometry up to date before the wall
        // size is read.
        Folder();
        TBitmap wall(Grafici->Geometry.WallWidth(), Grafici->Geometry.WallHeight(), TPixelFormat::pf1bit, clWhite);
        for (int y = 0; y < wall.Height(); ++y)
            for (int x = 0; x < wall.Width(); ++x)
                if (IsLitColour(picture.Pixel(x, y))) wall.SetPixel(x, y, clBlack);
        if (!Grafici->PrepareBitmapForPanel(wall, true)) {
            action.Fail();
            return false;
        }
        const std::vector<uint8_t> pixels = SlotPayload(wall);
        ProgramStep values;
        // A step beyond the tables goes out with ProgramStep's default values.
        if (step < StepTimes.size()) {
            values.Time = StepTimes[step];
            values.Effect = StepEffects[step];
            values.Speed = StepSpeeds[step];
            values.ClearPrevious = StepClearFlags[step];
        }
        uint8_t header[8];
        // The header carries the step values and the pixel payload's length.
        BuildLiveStepHeader(header, values, static_cast<uint32_t>(pixels.size()));
        TMemoryStream stream;
        stream.Write(header, sizeof header);
        stream.Write(pixels.data(), pixels.size());
        if (!SA->SendFile(stream, StepSlot)) {
            ShowMessage(ActionFailureText("The page was not sent: the display did not answer."));
            action.Fail();
            return false;
        }
    } else {
        // Other extensions return false with no message and no failed action.
        return false;
    }
    SetCaption(GLFile, Q(ExtractFileName(path)));
    return true;
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::TmFileTimer() { PgPrograms->TmFileTimer(); }
// The int follows TNavButton's order: 0 Play, 1 Prev, 2 Back, 3 Step, 4 Next.
void TForm1::NavButtonClick(int button) { PgPrograms->NavButtonClick(TNavButton(button)); }
void TForm1::GBStopClick() { PgPrograms->GBStopClick(); }
void TForm1::GBInviaClick() { PgPrograms->GBInviaClick(); }
