#pragma once
// Shared pieces of the window tests: a scripted prompter (message boxes, input
// boxes, file dialogs), a modal hook that drives dialogs without a modal loop,
// and a fixture that creates the program's objects in a temporary program folder.
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Platform.h"
#include "QtPlatform.h"
#include "Pages.h"
#include "Unit1.h"
#include "Unit1_app.h"

class TUiScriptedPrompter : public TPrompter {
public:
    TUiScriptedPrompter() { previous_ = SetPrompter(this); }
    ~TUiScriptedPrompter() override { SetPrompter(previous_); }

    TAnswer Message(const std::string& text, const std::string& caption, TButtons buttons) override {
        messages.push_back(text);
        captions.push_back(caption);
        if (answers.empty()) return buttons == TButtons::Ok ? TAnswer::Ok : TAnswer::No;
        const TAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool OpenFileName(const std::string&, const std::string&, const std::string&, std::string& path) override {
        ++openDialogs;
        if (openAnswers.empty()) return false;
        path = openAnswers.front();
        openAnswers.pop_front();
        return !path.empty();
    }
    bool SaveFileName(const std::string&, const std::string&, const std::string&, const std::string&,
                      std::string& path) override {
        ++saveDialogs;
        if (saveAnswers.empty()) return false;
        path = saveAnswers.front();
        saveAnswers.pop_front();
        return !path.empty();
    }

    std::deque<TAnswer> answers;
    std::deque<std::string> openAnswers, saveAnswers;  // "" cancels
    std::vector<std::string> messages, captions;
    int openDialogs = 0, saveDialogs = 0;

private:
    TPrompter* previous_ = nullptr;
};

// Every modal dialog shown goes to the script (shown non-modally, driven, and
// closed by the script); without a script it is cancelled.
class TModalScript {
public:
    TModalScript() {
        SetShowModalHook([this](QDialog* d) {
            ++shown;
            if (!drive) return int(QDialog::Rejected);
            d->show();
            drive(d);
            const int r = d->result();
            d->hide();
            return r;
        });
    }
    ~TModalScript() { SetShowModalHook(nullptr); }
    std::function<void(QDialog*)> drive;
    int shown = 0;
};

// The program's objects in a temporary program folder (PANELWRIGHT_HOME).
class TAppFixture {
public:
    TAppFixture() {
        qputenv("PANELWRIGHT_HOME", dir.path().toUtf8() + "/");
    }
    ~TAppFixture() { Destroy(); }

    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    QString SettingsPath() const { return Path("panelwright.ini"); }
    void WriteSettings(const QByteArray& text) const {
        QFile f(SettingsPath());
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    QByteArray ReadSettings() const {
        QFile f(SettingsPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // Creates the objects and shows the main window with the given first argument.
    TForm1* Start(const std::string& firstArgument = "") {
        CreateApplicationObjects();
        Form1->FirstArgument = firstArgument;
        Form1->show();
        if (!QTest::qWaitForWindowExposed(Form1)) return nullptr;
        return Form1;
    }
    void Destroy() {
        if (Form1) DestroyApplicationObjects();
    }

    QTemporaryDir dir;
};
