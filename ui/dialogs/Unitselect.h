#pragma once
// The program's own file chooser for one folder: lists the files that match the
// chosen filter, takes a picked or typed name, completes it with the folder and
// the filter's extension, confirms an overwrite when saving and reports a missing
// file when opening. The operator cannot leave the folder.
#include <QDialog>

#include <string>
#include <vector>

#include "DialogSlot.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

class TFrmSelect : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelect(QWidget* parent = nullptr);

    // Set before every showing (save mode, multiple selection and title are reset on close).
    bool SaveMode = false;
    bool MultipleSelection = false;
    std::string Title;
    std::string FilterText;
    int FilterIndex = 0;
    std::string FileName;  // on entry the proposed name; on a confirmed close the chosen path
    std::string Folder;
    std::vector<std::string> ChosenFiles;
    bool Confirmed = false;
    std::string DefaultExt;

    QListWidget* LBFiles = nullptr;
    QLineEdit *LBDir = nullptr, *EdtNomeFile = nullptr;
    QComboBox* CBTipo = nullptr;
    QLabel *GLLan = nullptr, *GLNomeFile = nullptr, *GLTipo = nullptr;
    QPushButton *GBApri = nullptr, *GBAnnulla = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow();
    void CBTipoClick();
    void LBFilesClick();
    void GBApriClick();
    void GBAnnullaClick();
    void Timer1Timer();
    // The full path a typed name stands for.
    std::string AddDefaultExtension(const std::string& name) const;
    // The name box's hint: that full path.
    void UpdateNameHint();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void ApplyFilter(int index);
    void ListFiles(const std::string& mask);
};

extern TDialogSlot<TFrmSelect> FrmSelect;  // made on first use
