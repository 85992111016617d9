#pragma once
// Qt behind core's platform hooks: the clock and message pump, the prompter
// (message boxes, input boxes, file dialogs), the progress bar, the
// application object with its exception box, and the text conversion at the
// UI edge (Windows-1252 <-> QString, nothing else).
#include <QApplication>
#include <QLabel>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QValidator>

#include <functional>
#include <initializer_list>
#include <string>

#include "Platform.h"

class QDialog;
class QHBoxLayout;
class QKeyEvent;
class QProgressBar;
class QPushButton;
class QWidget;

// 1252 bytes to QString and back (characters 1252 cannot hold become '?').
QString Q(const std::string& cp1252);
std::string S(const QString& text);
// A path the operator chose in a file dialog (Unicode) as a program path (1252). When
// 1252 cannot hold it the operator is told, naming it, and the result is false.
bool ChosenPath(const QString& chosen, std::string& path);

// Core's real clock with the Qt event loop as the message pump. Sleeps of a second
// or more (the loader's and the upgrade's pauses) pump in slices, so the window
// stays responsive; the short sleeps of the reply waits do not.
class TQtClock final : public TRealClock {
public:
    void SleepMs(int ms) override;
    void ProcessMessages() override;
};

// Refuses, at the keyboard and on paste, characters that Windows-1252 cannot hold:
// what an editor shows is what the program gets.
class TCp1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// QMessageBox, QInputDialog (its line refuses what 1252 cannot hold) and QFileDialog.
class TQtPrompter final : public TPrompter {
public:
    TAnswer Message(const std::string& text, const std::string& caption, TButtons buttons) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool OpenFileName(const std::string& caption, const std::string& filter, const std::string& folder,
                      std::string& path) override;
    bool SaveFileName(const std::string& caption, const std::string& filter, const std::string& defaultExt,
                      const std::string& folder, std::string& path) override;
};

// "Name (*.a)|*.a|Other (*.b;*.c)|*.b;*.c" as a Qt filter list ("Name (*.a);;Other (*.b *.c)"):
// the patterns are the part after each '|', whatever the description lists.
QString QtFileFilter(const std::string& filter);

// The main window's progress bar as the links see it.
class TQtProgress final : public TProgress {
public:
    explicit TQtProgress(QProgressBar* bar) : bar_(bar) {}
    void SetMax(int max) override;
    int Max() const override;
    void SetPosition(int position) override;
    int Position() const override;
    void SetVisible(bool visible) override;

private:
    QProgressBar* bar_;
};

// The application: an exception that reaches the event loop is shown in the
// exception box instead of crossing Qt.
class TPwApplication : public QApplication {
public:
    TPwApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the exception box for an exception text (the caption is the product name).
void ShowExceptionBox(const std::string& message);

// Shows a dialog modally and returns its result. Tests replace the way it is
// shown (the hook gets the dialog, drives it and returns the result) so no
// modal loop runs.
int ShowModal(QDialog* dialog);
using TShowModalHook = std::function<int(QDialog*)>;
void SetShowModalHook(TShowModalHook hook);

// Key preview: the handler sees every key press of the form and its children
// first; returning true swallows the key.
void InstallKeyPreview(QWidget* form, std::function<bool(QKeyEvent*)> handler);
// Where a window of at most the wanted size goes so that its frame (the window manager's
// margins, title bar included) lies inside the screen's free area, centred: the
// window's own geometry, without the frame.
QRect FrameInside(const QRect& free, const QMargins& frame, const QSize& wanted);

// A dialog's frame: a title and a close button, no minimise or maximise buttons
// (window managers add them to plain top-level windows).
void UseDialogFrame(QWidget* dialog);
// A dialog's 100 ms timer calling tick, running only while the dialog is shown: a hidden
// dialog wakes nothing.
class QTimer* DialogTimer(QWidget* dialog, std::function<void()> tick);
// The dialogs' keys: Enter acts as Ok and Esc as Cancel, whatever control has the focus.
void InstallOkCancelKeys(QWidget* form, std::function<void()> ok, std::function<void()> cancel);
// The row of a dialog's Ok and Cancel buttons, right-aligned, neither a default button.
QHBoxLayout* OkCancelRow(QWidget* form, QPushButton*& ok, const char* okName, QPushButton*& cancel,
                         const char* cancelName, const QString& okCaption = "Ok");
// A right-aligned row of a dialog's buttons, none a default button (Enter belongs to the
// dialog's own key handling).
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);
// Drops typed characters that IsNumericKey refuses (optionally allowing '.');
// keys without text (arrows, Delete, ...) pass.
void InstallNumericKeyFilter(QWidget* widget, bool allowDot = false);

// A label that reports clicks (gradient labels, icons and links of the forms).
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Installs the Qt clock and prompter (once, for the whole run).
void InstallQtPlatform();
