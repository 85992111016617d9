/*
 * Adapts the program's platform services to Qt, converting between code page 1252 byte strings and
 * QString at every boundary. TQtPrompter shows message, input and file dialogs. TQtClock keeps the
 * event loop running during long sleeps. TPwApplication turns exceptions thrown from event
 * handlers into a message box. The rest are dialog helpers: key filters, a timer that runs only
 * while its dialog is shown, button rows and a replaceable modal show. InstallQtPlatform registers
 * the clock and prompter, which live as statics until the program ends.
 */
#include "QtPlatform.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <QProgressBar>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

#include "Codec1252.h"
#include "FileSelect.h"
#include "Utils.h"

// The explicit length makes the conversion take every byte of the string rather than stopping at a
// terminator.
QString Q(const std::string& cp1252) {
    const std::u16string u = Cp1252ToUtf16(cp1252);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

// Characters that 1252 cannot hold are not reported here; ChosenPath is the checking form for file
// names.
std::string S(const QString& text) {
    return Utf16ToCp1252(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                                        static_cast<size_t>(text.size())));
}

// Refuses a chosen file whose name 1252 cannot hold exactly, because the byte path would not name
// the same file. On refusal it shows the reason and leaves path unchanged.
bool ChosenPath(const QString& chosen, std::string& path) {
    bool exact = true;
    std::string bytes = Utf16ToCp1252(std::u16string(reinterpret_cast<const char16_t*>(chosen.utf16()),
                                                     static_cast<size_t>(chosen.size())),
                                      &exact);
    if (!exact) {
        // The message is 1252 too: the characters it cannot show are the '?' in the name.
        ShowMessage(UnusableNameText(bytes));
        return false;
    }
    path = std::move(bytes);
    return true;
}

// Sleeps under one second block in a single call. Longer ones sleep in 100 ms slices with event
// processing between them. The remainder is re-read from the clock each round, so time spent in
// event handlers counts. For example, 1500 ms with a 300 ms handler after the first slice leaves
// 1100 ms for the remaining slices. Handlers may run re-entrantly during the wait.
void TQtClock::SleepMs(int ms) {
    constexpr int LongSleepMs = 1000, SliceMs = 100;
    if (ms < LongSleepMs) {
        TRealClock::SleepMs(ms);
        return;
    }
    const int64_t end = NowMs() + ms;
    for (int64_t left = ms; left > 0; left = end - NowMs()) {
        TRealClock::SleepMs(static_cast<int>(std::min<int64_t>(left, SliceMs)));
        ProcessMessages();
    }
}

void TQtClock::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// The box is parented to the active window so it stays above it.
TAnswer TQtPrompter::Message(const std::string& text, const std::string& caption, TButtons buttons) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(Q(caption));
    // The texts break their lines with CR LF; a label breaks on LF alone.
    box.setText(Q(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    switch (buttons) {
        case TButtons::Ok:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case TButtons::YesNo:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case TButtons::YesNoCancel:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes: return TAnswer::Yes;
        case QMessageBox::No: return TAnswer::No;
        case QMessageBox::Cancel: return TAnswer::Cancel;
        case QMessageBox::Ok: return TAnswer::Ok;
        // Any result that is not one of the four buttons counts as Ok for an Ok-only box and as
        // Cancel otherwise.
        default: return buttons == TButtons::Ok ? TAnswer::Ok : TAnswer::Cancel;
    }
}

// One code point that 1252 cannot hold rejects the whole edit, so such characters cannot be typed
// or pasted. toUcs4 makes a surrogate pair count as one character.
QValidator::State TCp1252Validator::validate(QString& input, int&) const {
    for (char32_t c : input.toUcs4())
        if (!CanEncode1252(c)) return Invalid;
    return Acceptable;
}

bool TQtPrompter::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(Q(caption));
    box.setLabelText(Q(prompt));
    box.setInputMode(QInputDialog::TextInput);
    box.setTextValue(Q(value));
    // The validator is parented to the line edit and is deleted with it.
    if (auto* line = box.findChild<QLineEdit*>()) line->setValidator(new TCp1252Validator(line));
    if (box.exec() != QDialog::Accepted) return false;
    value = S(box.textValue());
    return true;
}

// Fits a client area of the wanted size, plus its frame, inside free, centred and shrunk to at
// least 1x1. For example, free 1000x800 at the origin with frame 8,30,8,8 and wanted 600x400 gives
// a corner of (192,181) and a result of (200,211) sized 600x400. A width of 2000 would shrink to
// 984 and sit at x 8.
QRect FrameInside(const QRect& free, const QMargins& frame, const QSize& wanted) {
    const int across = frame.left() + frame.right(), down = frame.top() + frame.bottom();
    const QSize size(std::max(1, std::min(wanted.width(), free.width() - across)),
                     std::max(1, std::min(wanted.height(), free.height() - down)));
    const QPoint corner(free.left() + std::max(0, (free.width() - size.width() - across) / 2),
                        free.top() + std::max(0, (free.height() - size.height() - down) / 2));
    return QRect(corner + QPoint(frame.left(), frame.top()), size);
}

// The input alternates description and pattern list: "desc|*.a;*.b|desc2|...". A trailing unpaired
// part is ignored. Each pair becomes "desc (*.a *.b)", and the pairs are joined by ";;".
QString QtFileFilter(const std::string& filter) {
    const QStringList parts = Q(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Qt takes the patterns from the description's parentheses, split at blanks only:
        // "(*.s19, *.s1x)" would become "*.s19," and "*.s1x". So the description loses its
        // own list and gets the pattern part, which is what the dialog filters by.
        QString name = parts[i].trimmed();
        if (name.endsWith(')')) {
            const qsizetype open = name.lastIndexOf('(');
            if (open >= 0) name = name.left(open).trimmed();
        }
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';'))
            if (!p.trimmed().isEmpty()) patterns << p.trimmed();
        // An empty description leaves only "(patterns)".
        out << (name.isEmpty() ? QString() : name + " ") + "(" + patterns.join(' ') + ")";
    }
    return out.join(";;");
}

bool TQtPrompter::OpenFileName(const std::string& caption, const std::string& filter, const std::string& folder,
                               std::string& path) {
    // A previous path opens the dialog on that file; otherwise it opens on the folder.
    const QString start = path.empty() ? Q(folder) : Q(path);
    const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), Q(caption), start,
                                                        QtFileFilter(filter));
    // An empty result means the user cancelled.
    return !chosen.isEmpty() && ChosenPath(chosen, path);
}

bool TQtPrompter::SaveFileName(const std::string& caption, const std::string& filter,
                               const std::string& defaultExt, const std::string& folder, std::string& path) {
    QFileDialog dialog(QApplication::activeWindow(), Q(caption), path.empty() ? Q(folder) : Q(path),
                       QtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QString ext = Q(defaultExt);
    // Qt wants the suffix without its dot, so ".s19" becomes "s19".
    if (ext.startsWith('.')) ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    return ChosenPath(dialog.selectedFiles().first(), path);
}

// Each setter writes only on change, which avoids needless repaints and signals.
void TQtProgress::SetMax(int max) {
    if (bar_->maximum() != max) bar_->setMaximum(max);
}
int TQtProgress::Max() const { return bar_->maximum(); }
void TQtProgress::SetPosition(int position) {
    if (bar_->value() != position) bar_->setValue(position);
}
int TQtProgress::Position() const { return bar_->value(); }
void TQtProgress::SetVisible(bool visible) {
    // The check uses the bar's own shown state relative to its parent, so a hidden parent does not
    // make the bar look hidden.
    if (bar_->isVisibleTo(bar_->parentWidget()) != visible) bar_->setVisible(visible);
}

TPwApplication::TPwApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// An exception escaping an event handler is shown, and the event is then reported as unhandled.
// Non-standard exceptions give an empty message.
bool TPwApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowExceptionBox(e.what());
    } catch (...) {
        ShowExceptionBox("");
    }
    return false;
}

void ShowExceptionBox(const std::string& message) {
    Prompter().Message(message, "Panelwright", TButtons::Ok);
}

void InstallQtPlatform() {
    static TQtClock clock;
    static TQtPrompter prompter;
    InstallClock(&clock);
    SetPrompter(&prompter);
}

namespace {
// Empty by default. When it is set, ShowModal calls it instead of exec.
TShowModalHook g_modalHook;

// Gives a form first look at every key press. A handler that returns true consumes the key.
class TKeyPreviewFilter final : public QObject {
public:
    TKeyPreviewFilter(QObject* parent, std::function<bool(QKeyEvent*)> handler)
        : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A drop-down list's keys are its own: Esc closes the list alone. Its Esc closes it
        // on the shortcut check, so the key press itself comes when the list is already hidden.
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->window()->windowType() == Qt::Popup) return false;
        if (event->type() == QEvent::KeyPress) return handler_(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::ShortcutOverride) {
            // Enter and Esc must reach the preview, not an editor's own shortcut handling.
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // Accepting the override makes Qt deliver the key as a plain KeyPress, which this
                // filter then passes to the handler.
                event->accept();
                return false;
            }
        }
        return false;
    }

private:
    std::function<bool(QKeyEvent*)> handler_;
};

// Swallows printable keys that are not numeric keys. Non-ASCII characters are always swallowed,
// and the dot is let through when allowDot is set. Only the first character of the key's text is
// judged.
class TNumericKeyFilter final : public QObject {
public:
    TNumericKeyFilter(QObject* parent, bool allowDot) : QObject(parent), allowDot_(allowDot) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.isEmpty()) return false;
        const char16_t ch = text.at(0).unicode();
        if (ch < 32 || ch == 127) return false;  // control keys (Backspace, Enter, ...)
        if (ch == '.' && allowDot_) return false;
        return ch > 127 || !IsNumericKey(ch);
    }

private:
    bool allowDot_;
};
}  // namespace

// Emits clicked only when the release is inside the label, so dragging off before releasing
// cancels the click.
void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint())) emit clicked();
}

int ShowModal(QDialog* dialog) {
    if (g_modalHook) return g_modalHook(dialog);
    return dialog->exec();
}

void SetShowModalHook(TShowModalHook hook) { g_modalHook = std::move(hook); }

void InstallKeyPreview(QWidget* form, std::function<bool(QKeyEvent*)> handler) {
    auto* filter = new TKeyPreviewFilter(form, std::move(handler));
    form->installEventFilter(filter);
    // Only children existing at this moment get the filter; widgets added later do not. The filter
    // is parented to the form.
    for (QWidget* w : form->findChildren<QWidget*>()) w->installEventFilter(filter);
}

void UseDialogFrame(QWidget* dialog) {
    // Replaces every earlier flag, leaving just a title and a close button. Qt hides a shown
    // widget when its flags change, so this belongs before the first show.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

namespace {
// Starts the timer when the dialog is shown and stops it when it is hidden.
class TTimerWhileShown final : public QObject {
public:
    TTimerWhileShown(QWidget* dialog, QTimer* timer) : QObject(dialog), timer_(timer) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) timer_->start();
        if (event->type() == QEvent::Hide) timer_->stop();
        return false;
    }

private:
    QTimer* timer_;
};
}  // namespace

// The tick is connected with the dialog as context, so it stops firing once the dialog is
// destroyed.
QTimer* DialogTimer(QWidget* dialog, std::function<void()> tick) {
    auto* timer = new QTimer(dialog);
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, dialog, std::move(tick));
    dialog->installEventFilter(new TTimerWhileShown(dialog, timer));
    // If the dialog is already visible, its Show event has passed, so the timer is started here
    // instead.
    if (dialog->isVisible()) timer->start();
    return timer;
}

// Return and Enter call ok, and Escape calls cancel. Each of these keys is consumed, so no widget
// sees it.
void InstallOkCancelKeys(QWidget* form, std::function<void()> ok, std::function<void()> cancel) {
    InstallKeyPreview(form, [ok = std::move(ok), cancel = std::move(cancel)](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            ok();
            return true;
        }
        if (e->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        return false;
    });
}

// Both buttons are parented to form. The returned row is not yet in any layout, and the caller
// must add it. The Cancel caption is fixed.
QHBoxLayout* OkCancelRow(QWidget* form, QPushButton*& ok, const char* okName, QPushButton*& cancel,
                         const char* cancelName, const QString& okCaption) {
    ok = new QPushButton(okCaption, form);
    ok->setObjectName(okName);
    cancel = new QPushButton("Cancel", form);
    cancel->setObjectName(cancelName);
    return ButtonRow({ok, cancel});
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right.
    row->addStretch();
    for (QPushButton* b : buttons) {
        // Turning off auto-default keeps a focused button from becoming the dialog's default and
        // taking Enter itself.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    return row;
}

void InstallNumericKeyFilter(QWidget* widget, bool allowDot) {
    auto* filter = new TNumericKeyFilter(widget, allowDot);
    widget->installEventFilter(filter);
    // An editable combo box receives typing in its line edit, so the filter goes there as well.
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(filter);
}
