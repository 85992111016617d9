#pragma once
// Shared pieces of the window tests: the scripted prompter, a modal hook that drives dialogs without a modal loop,
// and a fixture that creates the program's objects in a temporary program folder.
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ClientSocket.h"
#include "FakeClock.h"
#include "Platform.h"
#include "PortMap.h"
#include "QtPlatform.h"
#include "ScriptedPrompter.h"
#include "Pages.h"
#include "Unit1.h"
#include "Unit1_app.h"
#include "Unitsrv.h"
#include "sim.h"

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

// Sets the wall size through the spinners, lower values first so every pair on the way is allowed.
inline bool SetWallSize(TForm1& f, int across, int down) {
    f.PgConf->CSVert->setValue(1);
    f.PgConf->CSHor->setValue(1);
    f.PgConf->CSHor->setValue(across);
    f.PgConf->CSVert->setValue(down);
    return f.Across() == across && f.Down() == down;
}

enum class TUiTransport { Tcp, Pty };

// The controller simulator wired to the application's links (SA, and GLMOD through
// the window's copy of the link settings): TCP loopback through the window's socket,
// or a pseudo-terminal mapped to COM7. Call after the window has been shown.
class TUiSim {
public:
    explicit TUiSim(TUiTransport t) : transport(t) {
        if (t == TUiTransport::Tcp) {
            SA->LanFlag = 1;
            SA->IpAddress = "127.0.0.1";
            SA->TcpPort = sim.StartTcp();
        } else {
            SA->LanFlag = 0;
            SA->ComPort = 7;
            map_ = {{sim.StartPty(), "COM7"}};
            SetPortMapOverride(&map_);
        }
        Form1->CopyLinkToGlmod();
    }
    ~TUiSim() {
        if (SA) {
            SA->Disconnect();
            SA->Comm.Close();
        }
        if (Form1) Form1->CSocket->Close();
        if (transport == TUiTransport::Pty) SetPortMapOverride(nullptr);
        sim.Stop();
    }
    TUiSim(const TUiSim&) = delete;
    TUiSim& operator=(const TUiSim&) = delete;

    static const char* Name(TUiTransport t) { return t == TUiTransport::Tcp ? "tcp" : "pty"; }

    TUiTransport transport;
    TControllerSim sim;

private:
    std::vector<TPortEntry> map_;
};

// A command frame to the controller (bus address 17) as the link puts it on the wire:
// 04 04 91 02 body 03 and the XOR from the address through 03.
inline std::string ControllerFrame(const std::string& body) {
    std::string f = std::string("\x04\x04\x91\x02", 4) + body + "\x03";
    return f + char(TControllerSim::Xor(f, 2, f.size() - 2));
}

// Virtual time for window tests: sleeps cost nothing and first let the simulator
// answer what it received; a pump runs the Qt events (and onPump, a "timer" that
// fires inside the wait).
class TUiFakeClock : public TFakeClock {
public:
    explicit TUiFakeClock(TControllerSim* sim = nullptr) {
        if (sim) onSleep = [sim](int64_t) { sim->WaitIdle(300); };
    }
    void ProcessMessages() override {
        TFakeClock::ProcessMessages();
        QCoreApplication::processEvents();
        if (onPump) onPump();
    }
    std::function<void()> onPump;
};
