// "Text" page: live fields, blink, the counter panel and the counting itself.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <cmath>

#include "Counters.h"
#include "LineFields.h"
#include "PgText.h"
#include "Platform.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unitcount.h"
#include "Unitlap.h"
#include "Unitradar.h"
#include "Unitsrv.h"
#include "WidgetState.h"

// ---------------------------------------------------------------- field actions

void TPgText::SelectedOrFirstCell(int& x, int& y, int& n, bool focusFirstEditor) {
    // The cell of the focused line editor when there is one; otherwise cell 0,0,0, so a field
    // action always has a target.
    if (FindFocusedLineEditor(x, y, n)) return;
    x = y = n = 0;
    // Only with focusFirstEditor (counter and lap insertion) is the first editor focused and
    // recorded as the selected cell.
    if (focusFirstEditor && ED[0]) {
        ED[0]->setFocus(Qt::OtherFocusReason);
        // Before the window is active the focus may not move (no focus event): take the cell anyway.
        F.SelectedCell = {0, 0, 0, true};
    }
}

void TPgText::FieldActionEnd(bool allLines) {
    // Sends only while online with CHAuto checked: allLines resends every line through the window,
    // otherwise only the selected line.
    if (!F.Online || !CHAuto->isChecked()) return;
    if (allLines)
        F.GBInviaTuttiClick();
    else
        F.GBSelTestoClick();
}

void TPgText::ToggleField(int type) {
    // Marked modified before the toggle, so removing a field counts as a change too.
    F.TextModified = true;
    int x, y, n;
    SelectedOrFirstCell(x, y, n, false);
    LineFieldEntry& e = F.LineFields.Cells[x][y][n];
    // Applying the field the cell already has removes it: the cell goes back to Plain with an
    // empty editor. A different type just replaces the type and keeps the text.
    if (e.type == type) {
        e.type = FieldType::Plain;
        SetEditorText(x, y, n, "");
    } else {
        e.type = type;
    }
    RenderLineTexts(true);
    FieldActionEnd(false);
}

void TPgText::InserisciOraExecute() { ToggleField(FieldType::Hour); }
void TPgText::InserisciDataExecute() { ToggleField(FieldType::Date); }
void TPgText::InserisciTemperaturaExecute() { ToggleField(FieldType::Temperature); }
void TPgText::InserisciUmiditaExecute() { ToggleField(FieldType::Humidity); }

void TPgText::InserisciRadarExecute() {
    // Without the radar dialog nothing happens, not even the modified mark.
    if (!FrmRadar) return;
    F.TextModified = true;
    int x, y, n;
    SelectedOrFirstCell(x, y, n, false);
    LineFieldEntry& e = F.LineFields.Cells[x][y][n];
    // An existing radar field pre-fills the dialog, its unit clamped to 0..2 and its alignment to
    // 0..1 to stay within the combo entries; any other cell gets a reset dialog.
    if (e.type == FieldType::Radar) {
        FrmRadar->CHDecimale->setChecked(e.radarDecimal != 0);
        FrmRadar->CBVel->setCurrentIndex(std::clamp(e.radarUnit, 0, 2));
        FrmRadar->CBAll->setCurrentIndex(std::clamp(e.radarAlignment, 0, 1));
        FrmRadar->EdtTesto->setText(Q(e.radarText));
    } else {
        FrmRadar->ResetRadarDialog();
    }
    ShowModal(FrmRadar);
    // Only a confirmed dialog writes the field; a cancelled one still re-renders and may send the
    // line. An index of -1 (no entry chosen) is stored as 0.
    if (FrmRadar->Confirmed) {
        e.type = FieldType::Radar;
        e.radarDecimal = FrmRadar->CHDecimale->isChecked() ? 1 : 0;
        e.radarUnit = std::max(0, FrmRadar->CBVel->currentIndex());
        e.radarAlignment = std::max(0, FrmRadar->CBAll->currentIndex());
        e.radarText = S(FrmRadar->EdtTesto->text());
    }
    RenderLineTexts(true);
    FieldActionEnd(false);
}

void TPgText::InserisciUpExecute() { InsertCounter(false); }
void TPgText::InserisciDownExecute() { InsertCounter(true); }

void TPgText::InsertCounter(bool down) {
    if (!FrmCount) return;
    int x, y, n;
    SelectedOrFirstCell(x, y, n, true);
    LineFieldEntry& e = F.LineFields.Cells[x][y][n];
    // Up keeps the tenths mode when the cell already counts tenths, else plain up; down is always
    // CountDown.
    FrmCount->Mode = down ? FieldType::CountDown
                          : (e.type == FieldType::CountUpTenths ? FieldType::CountUpTenths : FieldType::CountUp);
    FrmCount->setWindowTitle(down ? "Count Down" : "Count Up");
    // A cell with a non-negative type pre-fills the dialog with its alignment, format, start, stop
    // and stop switch.
    if (e.type >= 0) {
        FrmCount->CBAll->setCurrentIndex(std::clamp(e.option, 0, 2));
        FrmCount->CBFormato->setEditText(Q(e.format));
        FrmCount->SetStartTime(e.start);
        FrmCount->SetStopTime(e.stop);
        FrmCount->CHStop->setChecked(e.stopEnabled);
    }
    ShowModal(FrmCount);
    // Cancel leaves the cell, the editor and the modified mark untouched.
    if (!FrmCount->Confirmed) return;
    e.type = down ? FieldType::CountDown : FrmCount->Mode;
    e.option = FrmCount->Alignment;
    e.format = FrmCount->Format;
    // The counter restarts from the start time, its current value set to it.
    e.current = e.start = FrmCount->StartTime();
    e.stop = FrmCount->StopTime();
    e.stopEnabled = FrmCount->CHStop->isChecked();
    // CounterStarts runs before running is set: it resets the timer's base only when no counter of
    // that timer runs, and this cell must not count as running yet.
    if (FrmCount->StartNow) CounterStarts(e.type);
    e.running = FrmCount->StartNow;
    // The new value is sent with the line by the common ending (only ONLINE with automatic sending).
    ShowCounterLine(x, y, false, n);
    FieldActionEnd(false);
    F.TextModified = true;
}

void TPgText::LapUpExecute() {
    if (!FrmLap) return;
    int x, y, n;
    SelectedOrFirstCell(x, y, n, true);
    LineFieldEntry& e = F.LineFields.Cells[x][y][n];
    if (e.type >= 0) {
        FrmLap->CBAll->setCurrentIndex(std::clamp(e.option, 0, 2));
        // The start is truncated and clamped into 0..99999999 to fit the spin box.
        FrmLap->SECont->setValue(int(std::clamp(std::trunc(e.start), 0.0, 99999999.0)));
    }
    ShowModal(FrmLap);
    if (!FrmLap->Confirmed) return;
    e.type = FieldType::Lap;
    e.option = FrmLap->Alignment;
    e.format = FrmLap->Format;
    e.start = FrmLap->SECont->value();
    // The lap text goes straight into the editor; StepLapCounter later parses it back from there.
    SetEditorText(x, y, n, TFrmLap::FormatLap(FrmLap->SECont->value(), e.format, e.option));
    FieldActionEnd(false);
    F.TextModified = true;
}

void TPgText::LampeggioExecute() {
    int x, y, n;
    SelectedOrFirstCell(x, y, n, false);
    LineFieldEntry& e = F.LineFields.Cells[x][y][n];
    // Only the flag flips; nothing is re-rendered, and the blink reaches the device with the next
    // send of the line.
    e.blink = !e.blink;
    FieldActionEnd(false);
}

void TPgText::AbilitaBlinkClick() {
    // Every cell of the table, not only those within MaxAcross and MaxDown; then every line is
    // resent.
    for (auto& col : F.LineFields.Cells)
        for (auto& row : col)
            for (auto& e : row) e.blink = true;
    FieldActionEnd(true);
}

void TPgText::DisabilitaBlinkClick() {
    for (auto& col : F.LineFields.Cells)
        for (auto& row : col)
            for (auto& e : row) e.blink = false;
    FieldActionEnd(true);
}

// ---------------------------------------------------------------- counters

bool TPgText::AnyRunning(int type) const {
    // Scans the whole table regardless of the current wall size.
    for (const auto& col : F.LineFields.Cells)
        for (const auto& row : col)
            for (const auto& e : row)
                if (e.running && e.type == type) return true;
    return false;
}

void TPgText::CounterStarts(int type) {
    // The timers sleep while nothing counts, so their last step time is the last stop: when
    // counting starts again, it counts from now.
    const int64_t now = NowMs();
    // CountUp and CountDown share one base (Timer1) and tenths have their own: starting a
    // count-down while a count-up runs leaves the base alone, so the running counter loses none of
    // its elapsed time.
    if (type == FieldType::CountUpTenths && !AnyRunning(FieldType::CountUpTenths)) {
        LastTenthTime = now;
        TenthBaseSet = true;
    } else if ((type == FieldType::CountUp || type == FieldType::CountDown) && !AnyRunning(FieldType::CountUp) &&
               !AnyRunning(FieldType::CountDown)) {
        LastCountTime = now;
        CountBaseSet = true;
    }
}

void TPgText::ShowCounterLine(int x, int y, bool send, int n) {
    // Coordinates outside the table are ignored.
    if (!LineFieldTable::Valid(x, y, n)) return;
    const LineFieldEntry& e = F.LineFields.Cells[x][y][n];
    std::string text;
    if (e.type == FieldType::CountUp || e.type == FieldType::CountDown)
        text = TFrmCount::FormatCounterTime(e.current, e.format, e.option);
    else if (e.type == FieldType::CountUpTenths)
        text = TFrmCount::FormatCounterTenths(e.current, e.format, e.option);
    else if (e.type == FieldType::Lap) {
        // A lap keeps its text in the editor, so it is sent as it stands and never rewritten here;
        // any non-counter type does nothing.
        if (send) SendLine(EditorText(x, y, n), F.LineAddresses.Address[x][y][n], e.blink);
        return;
    } else {
        return;
    }
    // The line is sent before the editor shows it.
    if (send) SendLine(text, F.LineAddresses.Address[x][y][n], e.blink);
    SetEditorText(x, y, n, text);
}

void TPgText::TickCounters(int x, int y, int n, int64_t tenths, bool send) {
    LineFieldEntry& e = F.LineFields.Cells[x][y][n];
    // StepCounter works on a copy; current and running both come back, as the step may also stop
    // the counter.
    CounterState c{e.type, e.current, e.stop, e.stopEnabled, e.running};
    const bool moved = StepCounter(c, tenths);
    e.current = c.current;
    e.running = c.running;
    // Shown, and sent when asked, only when the step moved the value.
    if (moved) ShowCounterLine(x, y, send, n);
}

void TPgText::StepLapCounter(int x, int y, int n, int delta) {
    std::string text;
    // Nothing happens when StepLapText rejects the editor's text; a stepped lap is always sent.
    if (!StepLapText(EditorText(x, y, n), delta, F.LineFields.Cells[x][y][n].option, text)) return;
    SetEditorText(x, y, n, text);
    ShowCounterLine(x, y, true, n);
}

void TPgText::RunCounterCommand(TCounterCommand command) {
    F.update();
    const bool all = CHTuttiCont->isChecked();
    // A device action; the link stays open while a counter runs, for the tick's sends.
    TDeviceAction action(
        F,
        [] {
            // A null link or a failed Connect makes the action fail, and the command then changes
            // nothing.
            if (!SA || !SA->Connect()) return false;
            SA->TargetAddress = ControllerAddress;
            SA->Tries = 2;
            SA->ReplyTimeout = LinkTimeout(2000);
            return true;
        },
        [this] {
            // The closing step keeps the link open while any counter still runs, so the tick can
            // keep sending; otherwise it disconnects.
            if (SA && !AnyCounterRunning()) SA->Disconnect();
        });
    if (!action) return;
    int sx = -1, sy = -1, sn = -1;
    // With no focused line editor sx stays -1, so without "all" no cell matches.
    FindFocusedLineEditor(sx, sy, sn);
    for (int x = 0; x < F.MaxAcross; ++x)
        for (int y = 0; y < F.MaxDown; ++y)
            for (int n = 0; n < 4; ++n) {
                LineFieldEntry& e = F.LineFields.Cells[x][y][n];
                if (!IsCounterType(e.type)) continue;
                if (!all && !(x == sx && y == sy && n == sn)) continue;
                const bool lap = e.type == FieldType::Lap;
                // Minus and Plus move by one second in tenths, for tenths counters too; laps step
                // their number by one instead.
                const int64_t second = TenthsPerSecond;
                switch (command) {
                    case TCounterCommand::Reset:
                        // Reset, Start and Stop ignore laps. Reset stops the counter and puts it
                        // back to its start value.
                        if (lap) break;
                        e.running = false;
                        e.current = e.start;
                        ShowCounterLine(x, y, true, n);
                        break;
                    case TCounterCommand::Minus:
                        if (lap) StepLapCounter(x, y, n, -1);
                        else TickCounters(x, y, n, -second, true);
                        break;
                    case TCounterCommand::Start:
                        if (lap) break;
                        // The base is set before running, as in InsertCounter; the zero step then
                        // shows and sends the line if StepCounter reports a move.
                        CounterStarts(e.type);
                        e.running = true;
                        TickCounters(x, y, n, 0, true);
                        break;
                    case TCounterCommand::Stop:
                        if (lap) break;
                        e.running = false;
                        ShowCounterLine(x, y, true, n);
                        break;
                    case TCounterCommand::Plus:
                        if (lap) StepLapCounter(x, y, n, +1);
                        else TickCounters(x, y, n, second, true);
                        break;
                }
            }
}

void TPgText::GBResetCountClick() { RunCounterCommand(TCounterCommand::Reset); }
void TPgText::GBCountMenoClick() { RunCounterCommand(TCounterCommand::Minus); }
void TPgText::GBStartCountClick() { RunCounterCommand(TCounterCommand::Start); }
void TPgText::GBStopCountClick() { RunCounterCommand(TCounterCommand::Stop); }
void TPgText::GBCountPiuClick() { RunCounterCommand(TCounterCommand::Plus); }

// ---------------------------------------------------------------- steps of the tick

void TPgText::TickCounterPanel() {
    int sx = 0, sy = 0, sn = 0;
    // The counter controls show when the focused cell holds a counter, or when "all counters" is
    // checked and CounterFieldPresent holds; otherwise only GLInfo shows. The type and stop labels
    // need a focused counter.
    const bool found = FindFocusedLineEditor(sx, sy, sn);
    const int t = found ? F.LineFields.Cells[sx][sy][sn].type : FieldType::Plain;
    const bool selected = found && IsCounterType(t);
    const bool all = CHTuttiCont->isChecked();
    if (selected || (all && CounterFieldPresent)) {
        SetShown(GLTipoCont, selected);
        SetShown(GLStop, selected);
        if (selected) {
            const LineFieldEntry& e = F.LineFields.Cells[sx][sy][sn];
            if (t == FieldType::CountUp) SetCaption(GLTipoCont, "Up +");
            else if (t == FieldType::CountDown) SetCaption(GLTipoCont, "Down -");
            else if (t == FieldType::CountUpTenths) SetCaption(GLTipoCont, "UpMs +");
            else if (t == FieldType::Lap) SetCaption(GLTipoCont, "Lap");
            SetCaption(GLStop, e.stopEnabled ? Q("Stop : " + TimeToText(e.stop)) : QString("No stop"));
        }
        SetShown(GLInfo, false);
        for (QWidget* w : std::initializer_list<QWidget*>{GBStato, GBResetCount, GBCountPiu, GBCountMeno})
            SetShown(w, true);
        const bool selectedRuns =
            selected && F.LineFields.Cells[sx][sy][sn].running;
        // Play when all counters are addressed and some run, or the focused one runs; a focused
        // lap shows an empty state unless the first case holds.
        if ((all && CounterRunning) || selectedRuns) {
            SetCaption(GBStato, t == FieldType::Lap && !(all && CounterRunning) ? "" : "Play ...");
            SetShown(GBStartCount, false);
            SetShown(GBStopCount, true);
        } else {
            SetCaption(GBStato, t == FieldType::Lap ? "" : "Pause");
            SetShown(GBStartCount, true);
            SetShown(GBStopCount, false);
        }
    } else {
        SetShown(GLInfo, true);
        for (QWidget* w : std::initializer_list<QWidget*>{GBStato, GBResetCount, GBStartCount, GBStopCount,
                                                          GBCountPiu, GBCountMeno, GLTipoCont, GLStop})
            SetShown(w, false);
    }
}

void TPgText::TickCounting() {
    // Never inside another device action: the step waits, and catches up after it.
    if (F.DeviceActionRunning()) return;
    const int64_t now = NowMs();
    // CounterRunning (this tick's scan) covers both kinds.
    if (!CountBaseSet || !CounterRunning || !(AnyRunning(FieldType::CountUp) || AnyRunning(FieldType::CountDown))) {
        LastCountTime = now;
        CountBaseSet = true;
        return;
    }
    // Whole seconds due since LastCountTime; below one nothing steps. Each step moves a counter by
    // seconds * TenthsPerSecond, negated for count-down.
    const int64_t seconds = DueSteps(now, LastCountTime, 1000);
    if (seconds < 1) return;
    // Counters keep stepping with the link closed; their lines are just not sent.
    const bool send = LinkOpen();
    for (int x = 0; x < F.MaxAcross; ++x)
        for (int y = 0; y < F.MaxDown; ++y)
            for (int n = 0; n < 4; ++n) {
                const LineFieldEntry& e = F.LineFields.Cells[x][y][n];
                if (!e.running) continue;
                if (e.type == FieldType::CountUp) TickCounters(x, y, n, seconds * TenthsPerSecond, send);
                else if (e.type == FieldType::CountDown) TickCounters(x, y, n, -seconds * TenthsPerSecond, send);
            }
}

void TPgText::TickTenthCounters() {
    if (F.DeviceActionRunning()) return;
    const int64_t now = NowMs();
    // Same scheme as TickCounting in 100 ms steps, kept only by CountUpTenths counters;
    // CounterRunning is not consulted here.
    if (!TenthBaseSet || !AnyRunning(FieldType::CountUpTenths)) {
        LastTenthTime = now;
        TenthBaseSet = true;
        return;
    }
    const int64_t tenths = DueSteps(now, LastTenthTime, 100);
    if (tenths < 1) return;
    const bool send = LinkOpen();
    for (int x = 0; x < F.MaxAcross; ++x)
        for (int y = 0; y < F.MaxDown; ++y)
            for (int n = 0; n < 4; ++n) {
                const LineFieldEntry& e = F.LineFields.Cells[x][y][n];
                if (e.running && e.type == FieldType::CountUpTenths) TickCounters(x, y, n, tenths, send);
            }
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::InserisciOraExecute() { PgText->InserisciOraExecute(); }
// Each window action forwards to the page.
void TForm1::InserisciDataExecute() { PgText->InserisciDataExecute(); }
void TForm1::InserisciTemperaturaExecute() { PgText->InserisciTemperaturaExecute(); }
void TForm1::InserisciUmiditaExecute() { PgText->InserisciUmiditaExecute(); }
void TForm1::InserisciRadarExecute() { PgText->InserisciRadarExecute(); }
void TForm1::InserisciUpExecute() { PgText->InserisciUpExecute(); }
void TForm1::InserisciDownExecute() { PgText->InserisciDownExecute(); }
void TForm1::LapUpExecute() { PgText->LapUpExecute(); }
void TForm1::LampeggioExecute() { PgText->LampeggioExecute(); }
void TForm1::AbilitaBlinkClick() { PgText->AbilitaBlinkClick(); }
void TForm1::DisabilitaBlinkClick() { PgText->DisabilitaBlinkClick(); }
void TForm1::GBResetCountClick() { PgText->GBResetCountClick(); }
void TForm1::GBStartCountClick() { PgText->GBStartCountClick(); }
void TForm1::GBStopCountClick() { PgText->GBStopCountClick(); }
void TForm1::GBCountPiuClick() { PgText->GBCountPiuClick(); }
void TForm1::GBCountMenoClick() { PgText->GBCountMenoClick(); }
