#pragma once
// Shared pieces of the window tests: the scripted prompter, a modal hook that drives dialogs without a modal loop,
// and a fixture that creates the program's objects in a temporary program folder.
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRect>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWidget>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "ClientSocket.h"
#include "FakeClock.h"
#include "Files.h"
#include "ImageEditor.h"
#include "Platform.h"
#include "PortMap.h"
#include "ProgramImages.h"
#include "QtPlatform.h"
#include "ScriptedPrompter.h"
#include "Pages.h"
#include "Unit1.h"
#include "Unit1_app.h"
#include "Unitselect.h"
#include "Unitsrv.h"
#include "sim.h"
#include "sim_banks.h"
#include "sim_loader.h"
#include "sim_units.h"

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
    // In service mode ("VESK"), after one tick: the service tabs show.
    TForm1* StartService() {
        TForm1* f = Start("VESK");
        if (f) f->Timer1Timer();
        return f;
    }
    void Destroy() {
        if (Form1) DestroyApplicationObjects();
    }

    QTemporaryDir dir;
};

// A 1 x 1 wall's image page as a compiled program (and so a bank) holds it: the 62-byte
// monochrome bitmap file, the picture's top row first, 12 bytes a row, the dots of lit as 1 bits.
inline std::string ImagePageFile(QRect lit) {
    std::string file("BM" "\xFE\x00\x00\x00" "\x00\x00\x00\x00" "\x3E\x00\x00\x00"  // size 254, pixels at 62
                     "\x28\x00\x00\x00" "\x60\x00\x00\x00" "\x10\x00\x00\x00"      // 40-byte header, 96 x 16
                     "\x01\x00" "\x01\x00" "\x00\x00\x00\x00" "\xC0\x00\x00\x00"    // 1 plane, 1 bit, 192 bytes
                     "\x00\x00\x00\x00" "\x00\x00\x00\x00" "\x02\x00\x00\x00" "\x00\x00\x00\x00"
                     "\x00\x00\x00\x00" "\xFF\xFF\xFF\x00",  // colour 0 black, 1 white
                     62);
    std::string rows(16 * 12, '\0');
    for (int y = lit.top(); y <= lit.bottom(); ++y)
        for (int x = lit.left(); x <= lit.right(); ++x) rows[size_t(y * 12 + x / 8)] |= char(0x80 >> (x % 8));
    return file + rows;
}

// Types text as the keyboard delivers it (QTest::keyClicks takes ASCII only).
inline void TypeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Opens a menu of the menu bar with the mouse and clicks one of its items.
inline void ChooseFromMenu(TForm1& f, const QString& menu, const QString& item) {
    QMenu* m = nullptr;
    for (QAction* a : f.menuBar()->actions())
        if (a->text() == menu) m = a->menu();
    QVERIFY2(m, qPrintable(menu));
    QTest::mouseClick(f.menuBar(), Qt::LeftButton, {}, f.menuBar()->actionGeometry(m->menuAction()).center());
    QTRY_VERIFY(m->isVisible());
    QAction* chosen = nullptr;
    for (QAction* a : m->actions())
        if (a->text() == item) chosen = a;
    QVERIFY2(chosen, qPrintable(item));
    QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(chosen).center());
}

// A file's bytes ("" when it cannot be read).
// Chooses an action as the operator does: a click on its tool button where one shows, else
// its item in the menu bar's menus (one submenu deep) opened with the mouse. False when the
// window shows no control for it.
inline bool ClickAction(TForm1& f, QAction* a) {
    for (QObject* o : a->associatedObjects())
        if (auto* bar = qobject_cast<QToolBar*>(o))
            if (QWidget* w = bar->widgetForAction(a); w && w->isVisible()) {
                QTest::mouseClick(w, Qt::LeftButton);
                return true;
            }
    if (!a->isVisible()) return false;
    for (QAction* top : f.menuBar()->actions()) {
        QMenu* m = top->menu();
        if (!m || !top->isVisible()) continue;
        QMenu* sub = nullptr;
        for (QAction* i : m->actions())
            if (i->menu() && i->isVisible() && i->menu()->actions().contains(a)) sub = i->menu();
        if (!sub && !m->actions().contains(a)) continue;
        QTest::mouseClick(f.menuBar(), Qt::LeftButton, {}, f.menuBar()->actionGeometry(top).center());
        if (!QTest::qWaitFor([m] { return m->isVisible(); })) return false;
        if (sub) {
            QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(sub->menuAction()).center());
            if (!QTest::qWaitFor([sub] { return sub->isVisible(); })) return false;
            m = sub;
        }
        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
        return true;
    }
    return false;
}

inline std::string ReadAll(const std::string& path) {
    std::string s;
    ReadFileBytes(path, s);
    return s;
}
inline std::string ReadAll(const QString& path) { return ReadAll(S(path)); }

// Sets the wall size through the spinners of "Line conf." (lower first, so every pair on
// the way is allowed) and lays the window out for it; false when the wall is not that size.
inline bool SetWallSize(TForm1& f, int across, int down) {
    f.PgConf->CSVert->setValue(1);
    f.PgConf->CSHor->setValue(1);
    f.PgConf->CSHor->setValue(across);
    f.PgConf->CSVert->setValue(down);
    f.WallTick();
    return f.Across() == across && f.Down() == down;
}

// Writes a file of the program folder of the wall's size (text pages, images, programs) as bytes.
inline std::string WriteProgramFolderFile(TForm1& f, const std::string& name, const std::string& bytes) {
    const std::string folder = f.PgPrograms->Folder();
    QDir().mkpath(Q(folder));
    const std::string path = folder + name;
    QFile file(Q(path));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// Adds (or inserts) step files to the selected program through the file selection
// dialog, as the operator does: the tool button clicked, the filter item chosen with the
// keyboard, the files named clicked in the list (Ctrl for more than one), Open clicked.
inline void ChooseStepFiles(TForm1& f, TModalScript& modal, const QStringList& names, int filterIndex, bool insert = false) {
    modal.drive = [names, filterIndex](QDialog* d) {
        auto* s = qobject_cast<TFrmSelect*>(d);
        if (!s) return;
        while (s->CBTipo->currentIndex() != filterIndex) {
            const int before = s->CBTipo->currentIndex();
            QTest::keyClick(s->CBTipo, before < filterIndex ? Qt::Key_Down : Qt::Key_Up);
            if (s->CBTipo->currentIndex() == before) return;
        }
        bool first = true;
        for (int i = 0; i < s->LBFiles->count(); ++i) {
            QListWidgetItem* item = s->LBFiles->item(i);
            if (!names.contains(item->text())) continue;
            s->LBFiles->scrollToItem(item);
            QTest::mouseClick(s->LBFiles->viewport(), Qt::LeftButton, first ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                              s->LBFiles->visualItemRect(item).center());
            first = false;
        }
        QTest::mouseClick(s->GBApri, Qt::LeftButton);
    };
    const bool clicked = ClickAction(f, insert ? f.InserisciFile : f.AggiungiFile);
    modal.drive = nullptr;
    QVERIFY(clicked);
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
    // The controller's program banks (a test may put its own in front): the link reads
    // them to get back in step after unanswered requests.
    TBankSim banks{sim};

private:
    std::vector<TPortEntry> map_;
};

// The data column "transport" of a test that runs over TCP and over the pseudo-terminal.
inline void AddTransports() {
    QTest::addColumn<int>("transport");
    for (TUiTransport t : {TUiTransport::Tcp, TUiTransport::Pty}) QTest::newRow(TUiSim::Name(t)) << int(t);
}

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
        // The simulator answers what it got before virtual time moves on; the bound only
        // matters when its thread is starved on a busy machine, so it is generous.
        if (sim) onSleep = [sim](int64_t) { sim->WaitIdle(5000); };
    }
    void ProcessMessages() override {
        QCoreApplication::processEvents();
        TFakeClock::ProcessMessages();  // counts the pump, then onPump
    }
};

// An installation behind the window's links: the boards' loaders and the units
// on the bus (power units, displays, LED boards) with their versions.
class TUiInstallation {
public:
    explicit TUiInstallation(TUiTransport t) : link(t), loader(link.sim), units(link.sim, loader) {}
    TUiSim link;
    TLoaderSim loader;
    TUnitsSim units;
};

// A firmware file made by binutils' objcopy from a binary image placed at address
// base: text (the board's marker and version) at offset 16, then a byte pattern.
inline std::string WriteFirmwareFile(const QString& folder, const QString& name, const std::string& text,
                                     uint32_t base, int size = 300) {
    QDir().mkpath(folder);
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i) image[i] = static_cast<char>(i * 7 + 3);
    for (size_t i = 0; i <= text.size() && 16 + i < static_cast<size_t>(size); ++i)
        image[static_cast<int>(16 + i)] = i < text.size() ? text[i] : '\0';
    const QString bin = folder + "/" + name + ".bin", out = folder + "/" + name;
    QFile f(bin);
    if (!f.open(QIODevice::WriteOnly) || f.write(image) != size) return {};
    f.close();
    const int rc = QProcess::execute("objcopy", {"-I", "binary", "-O", "srec",
                                                 QString("--change-addresses=0x%1").arg(base, 0, 16), bin, out});
    QFile::remove(bin);
    return rc == 0 ? out.toStdString() : std::string();
}

// The tests run as root, who reads a file whatever its mode. While this lives, the
// thread that makes it (the window's) gives that override up, as an operator without
// the right to read a file; Unreadable says whether it took.
class TNoReadOverride {
public:
    TNoReadOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        taken_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~TNoReadOverride() {
        if (taken_) ::syscall(SYS_capset, &header_, saved_);
    }
    TNoReadOverride(const TNoReadOverride&) = delete;
    TNoReadOverride& operator=(const TNoReadOverride&) = delete;
    // The file made unreadable (mode 0) and found so.
    static bool Unreadable(const std::string& path) {
        return ::chmod(path.c_str(), 0) == 0 && !QFile(QString::fromStdString(path)).open(QIODevice::ReadOnly);
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool taken_ = false;
};

// ---- Outside tools ----

// Runs a program to its end; its standard output, exitCode -1 when it did not run.
inline QByteArray RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    const bool ran = p.waitForStarted(10000) && p.waitForFinished(60000);
    if (exitCode) *exitCode = ran && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// ---- The bitmap editor under the mouse, in picture dots ----

inline void EditorMouse(TImageEditor* e, QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
    const QPoint pos = e->DotCentre(x, y);
    QMouseEvent ev(type, QPointF(pos), QPointF(e->viewport()->mapToGlobal(pos)),
                   type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(e->viewport(), &ev);
}
inline void EditorClick(TImageEditor* e, int x, int y) {
    EditorMouse(e, QEvent::MouseButtonPress, x, y, Qt::LeftButton);
    EditorMouse(e, QEvent::MouseButtonRelease, x, y, Qt::NoButton);
}
// The second click of a quick pair: a double click, then the release.
inline void EditorDoubleClick(TImageEditor* e, int x, int y) {
    EditorClick(e, x, y);
    EditorMouse(e, QEvent::MouseButtonDblClick, x, y, Qt::LeftButton);
    EditorMouse(e, QEvent::MouseButtonRelease, x, y, Qt::NoButton);
}
// Press, move in steps of a dot along the straight way, release.
inline void EditorDrag(TImageEditor* e, int x0, int y0, int x1, int y1) {
    EditorMouse(e, QEvent::MouseButtonPress, x0, y0, Qt::LeftButton);
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 1; i <= steps; ++i)
        EditorMouse(e, QEvent::MouseMove, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, Qt::LeftButton);
    EditorMouse(e, QEvent::MouseButtonRelease, x1, y1, Qt::NoButton);
}

// The dots of a picture that have the colour, as "x,y" texts in row order.
inline QStringList DotsOfColour(const QImage& image, QRgb colour) {
    QStringList dots;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) dots << QString("%1,%2").arg(x).arg(y);
    return dots;
}

// ---- Grids of the program pages ----

// The picture index a grid cell shows (-1: none, or no cell).
inline int PictureOf(QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->data(ImageRole).toInt() : -1;
}

// ---- The operator's hand: only what the window shows, and enabled ----
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QSlider>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

// The point of a control the operator aims at: a check box's box and caption (a click beside
// them does nothing), else the middle.
inline QPoint AimAt(QWidget* w) {
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(check);
        opt.text = check->text();
        return check->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &opt, check).center();
    }
    return w->rect().center();
}

// Whether the operator can point at w there: it shows (its page in front), is enabled, and the
// point is not cut away by a scroll area's edge.
inline bool Reachable(QWidget* w, QPoint at) {
    return w && w->isVisible() && w->isEnabled() && w->visibleRegion().contains(at);
}

// A click where the operator can click; false (and no click) when the control does not show or is off.
inline bool ClickControl(QWidget* w, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton) {
    if (!w) return false;
    const QPoint p = at.isNull() ? AimAt(w) : at;
    if (!Reachable(w, p)) return false;
    QTest::mouseClick(w, button, {}, p);
    return true;
}

// Brings a page forward with a click on its tab; false when its tab does not show.
inline bool ClickTab(TForm1& f, QWidget* page) {
    const int i = f.PC->indexOf(page);
    if (i < 0 || !f.PC->isTabVisible(i) || !f.PC->isTabEnabled(i)) return false;
    QTabBar* bar = f.PC->tabBar();
    return ClickControl(bar, bar->tabRect(i).center()) && f.PC->currentWidget() == page;
}

// Chooses an action through the button of its page (a tool button standing for it), else as
// ClickAction does.
inline bool ClickActionButton(TForm1& f, QAction* a) {
    for (QObject* o : a->associatedObjects())
        if (auto* b = qobject_cast<QToolButton*>(o); b && b->defaultAction() == a && b->isVisible())
            return ClickControl(b);
    return ClickAction(f, a);
}

// Clicks a grid's cell (a list's row), scrolled into view first as the operator would.
inline bool ClickGridCell(QTableWidget* grid, int row, int col, Qt::MouseButton button = Qt::LeftButton) {
    QTableWidgetItem* item = grid->item(row, col);
    if (!item) return false;
    grid->scrollToItem(item);
    return ClickControl(grid->viewport(), grid->visualItemRect(item).center(), button);
}

// A right click: the press, the context-menu event the platform sends with it, the release.
inline bool RightClick(QWidget* w, QPoint at) {
    if (!Reachable(w, at)) return false;
    QTest::mousePress(w, Qt::RightButton, {}, at);
    QContextMenuEvent context(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QCoreApplication::sendEvent(w, &context);
    QTest::mouseRelease(w, Qt::RightButton, {}, at);
    return true;
}

// Clicks an item of a popup menu that shows; false when it does not show or the item is not in it.
inline bool ClickMenuItem(QMenu* menu, QAction* item) {
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000) || !menu->actions().contains(item))
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return true;
}

// Steps a spin box with clicks on its arrows (up for steps above 0), one click a step.
inline bool ClickSpinArrows(QSpinBox* s, int steps) {
    QStyleOptionSpinBox opt;
    opt.initFrom(s);
    opt.frame = s->hasFrame();
    opt.buttonSymbols = s->buttonSymbols();
    opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                      QStyle::SC_SpinBoxDown;
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect arrow = s->style()->subControlRect(QStyle::CC_SpinBox, &opt,
                                                   steps > 0 ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, s);
    for (int i = 0; i < std::abs(steps); ++i)
        if (!ClickControl(s, arrow.center())) return false;
    return true;
}

// Sets a slider by hand: a click on its handle (which does not move it), then the arrow keys.
inline bool SlideTo(QSlider* s, int value) {
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    opt.tickPosition = s->tickPosition();
    opt.tickInterval = s->tickInterval();
    opt.upsideDown = s->orientation() == Qt::Horizontal
                         ? s->invertedAppearance() != (s->layoutDirection() == Qt::RightToLeft)
                         : !s->invertedAppearance();
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    const QRect handle = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
    if (!ClickControl(s, handle.center())) return false;
    for (int guard = 0; s->value() != value && guard <= s->maximum() - s->minimum(); ++guard)
        QTest::keyClick(s, s->value() < value ? Qt::Key_Right : Qt::Key_Left);
    return s->value() == value;
}

// A right click on a grid's cell, scrolled into view first.
inline bool RightClickGridCell(QTableWidget* grid, int row, int col) {
    QTableWidgetItem* item = grid->item(row, col);
    if (!item) return false;
    grid->scrollToItem(item);
    return RightClick(grid->viewport(), grid->visualItemRect(item).center());
}

// Types into a grid cell as the operator does: a double click opens its editor, the old
// text is selected and rubbed out, the new one typed, Enter closes the editor.
inline void TypeIntoCell(QTableWidget* grid, int row, int col, const QString& text) {
    grid->scrollToItem(grid->item(row, col));
    // A double click: the first click, then the second that the platform reports as a double click.
    const QPoint at = grid->visualItemRect(grid->item(row, col)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    QVERIFY2(editor, qPrintable(QString("no editor in %1,%2 (%3)").arg(row).arg(col).arg(grid->findChildren<QLineEdit*>().size())));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view takes the text and closes the editor when the event loop next runs.
    QPointer<QLineEdit> open(editor);
    QTRY_VERIFY(!open || !open->isVisible());
}
