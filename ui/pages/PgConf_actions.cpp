// "Line conf." page: New, Exit, Create lines, the brightness levels and the keys
// the line-address combos take.
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <cstdlib>

#include "LineAddress.h"
#include "PgConf.h"
#include "PgText.h"
#include "QtPlatform.h"
#include "Unit1.h"
#include "Unitcreazionelinee.h"
#include "Unitlux.h"
#include "Utils.h"

namespace {
// Typed characters other than digits and '.' go nowhere; keys without a character
// (arrows, Home, Tab, ...) and the control characters (Backspace, Enter, and Delete,
// which X11 delivers with the DEL character) pass.
class TLineAddressKeys final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.isEmpty()) return false;
        const int ch = text.at(0).unicode();
        if (ch < 32 || ch == 127) return false;
        // IsNumericKey's codes 37..40 are the arrow keys, not the characters % & ' (.
        return !IsNumericKey(ch) || (ch >= 37 && ch <= 40);
    }
};
}  // namespace

void TPgConf::InstallLineAddressKeyFilter() {
    auto* filter = new TLineAddressKeys(Tab);
    // The combo passes its keys to its editor directly: both are watched.
    for (QComboBox* cb : CBLinea) {
        cb->installEventFilter(filter);
        cb->lineEdit()->installEventFilter(filter);
    }
}

void TPgConf::NuovoExecute() {
    // New empties every line editor, whatever the wall size.
    if (!F.PgText->ConfirmTextLoss()) return;
    const TWallSizeQuestionAsked asked(*this);
    F.BuildControlTables();
    CSVert->setValue(2);
    CSHor->setValue(2);
    // Also when the wall was 2 x 2 already (no spinner changed): a new, unsaved set-up.
    F.ConfigModified = true;
    F.Online = false;
}

void TPgConf::ExitExecute() {
    if (EndProgram) EndProgram();
}

void TPgConf::ScriviLineeInOrdineExecute() {
    if (!FrmCreaLinee) return;
    FrmCreaLinee->Confirmed = false;
    ShowModal(FrmCreaLinee);
    if (!FrmCreaLinee->Confirmed) return;
    AutoNumberLineAddresses(F.LineAddresses, CSHor->value(), CSVert->value(), FrmCreaLinee->Mode);
}

void TPgConf::GLLuxClick() {
    if (!FrmLux) return;
    FrmLux->Confirmed = false;
    ShowModal(FrmLux);
    if (FrmLux->Confirmed) F.ConfigModified = true;
}

// ---------------------------------------------------------------- the window's entry points

void TForm1::NuovoExecute() { PgConf->NuovoExecute(); }
void TForm1::ExitExecute() { PgConf->ExitExecute(); }
void TForm1::ScriviLineeInOrdineExecute() { PgConf->ScriviLineeInOrdineExecute(); }
void TForm1::GLLuxClick() { PgConf->GLLuxClick(); }
