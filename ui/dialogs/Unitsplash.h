#pragma once
// The splash window shown while the program starts.
#include <QWidget>

class TFrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget* parent = nullptr);
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TFrmSplash* FrmSplash;
