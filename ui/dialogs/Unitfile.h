#pragma once
// "File setup": builds the CP540 names file from an Excel sheet (columns of the number,
// the name and the last name, or a range of rows numbered in order), shows a preview,
// and turns a names file read from the controller into a new sheet.
#include <QDialog>

#include <string>
#include <vector>

#include "DialogSlot.h"
#include "NamesTable.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class QToolButton;
class TMemoryStream;

// The dialog's settings (section "Xls" of the settings file); the column values are
// the combos' item indexes.
struct TNamesSettings {
    std::string File;
    int ColNumber = 1, ColName = 1, ColLastName = 2;
    bool Before = true;
    int Alignment = 1;
    int FromLine = 1, ToLine = 999;
    bool operator==(const TNamesSettings&) const = default;
};

class TFrmFile : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFile(QWidget* parent = nullptr);

    // ---- Controls ----
    QComboBox *CBNumero = nullptr, *CBNome = nullptr, *CBCognome = nullptr, *CBAll = nullptr;
    QSpinBox *CSFrom = nullptr, *CSTo = nullptr;
    QLineEdit* EdtXls = nullptr;
    QToolButton* EdtXlsButton = nullptr;  // the file-name edit's browse button
    QCheckBox* CHPrima = nullptr;
    QTableWidget* SGFile = nullptr;
    QPushButton *GBOk = nullptr, *GBAnnulla = nullptr, *GBLoad = nullptr;
    QTimer* Timer1 = nullptr;

    // ---- State ----
    // The loaded sheet, or the table being exported (never shown).
    XlsSheet NamesWorkGrid;
    std::vector<XlsCellRef> WorkGridOutside1252;
    // The preview's rows, and the sheet rows refused because of their characters.
    std::vector<TNamesRow> PreviewRows;
    std::vector<int> RefusedRows;
    // The dialog's answer: "Load" was pressed, with this sheet.
    bool LoadToPanel = false;
    std::string FileToSend;
    // The settings as last saved ("Save", "Load", or when the dialog was shown).
    TNamesSettings Saved;

    // ---- Settings ----
    void ApplySettings(const TNamesSettings& s);  // into the controls
    TNamesSettings ControlSettings() const;
    TNamesOptions Options() const;

    // ---- Names ----
    // With a path, loads the cells the options use from that sheet into the work grid
    // (false with *error when it cannot be read: the grid and the preview are then
    // empty); then rebuilds the preview.
    bool LoadNamesFromXls(const std::string& path, std::string* error = nullptr);
    // The names table of the preview into stream (emptied first); the record count.
    int BuildNamesTable(TMemoryStream& stream);
    // A names table as a sheet at path; false with *error when it cannot be written (a
    // sheet already there stays as it was).
    bool SaveNamesToXls(const std::string& path, TMemoryStream& stream, std::string* error = nullptr);

    // ---- Handlers ----
    void FormShow();
    void CBNumeroChange();  // every option control
    void EdtXlsDialogExit();
    void GBOkClick();
    void GBAnnullaClick();
    void GBLoadClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowPreview();
    void ReportRefused();
    void ClearSheet();
    void EdtXlsLeft();  // the path edit left: read a typed path
    bool sheetLoaded_ = false;  // option changes rebuild from the loaded sheet
    // The sheet the work grid was read from and the cells read: options that look at
    // other cells read it again.
    std::string loadedPath_;
    XlsCellRange loadedRange_;
};

extern TDialogSlot<TFrmFile> FrmFile;  // made on first use
