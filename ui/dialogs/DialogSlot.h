#pragma once
// A global dialog made when it is first asked for. Building every dialog at start-up
// costs the first paint for windows the operator may never open; here each is built the
// first time the program uses it and kept from then on, with whatever the operator set
// in it, until the program's objects are released.
#include <QWidget>

// The main window while the program's objects exist (CreateApplicationObjects sets it,
// DestroyApplicationObjects clears it first). While it is null no dialog is made, and a
// slot not yet filled reads as null, as the dialogs did before they were created.
extern QWidget* DialogOwner;

template <class TDialog>
class TDialogSlot {
public:
    constexpr TDialogSlot() = default;
    TDialogSlot(const TDialogSlot&) = delete;
    TDialogSlot& operator=(const TDialogSlot&) = delete;

    TDialog* Get() const {
        if (!dialog_ && DialogOwner) dialog_ = new TDialog(DialogOwner);
        return dialog_;
    }
    operator TDialog*() const { return Get(); }
    TDialog* operator->() const { return Get(); }
    TDialog& operator*() const { return *Get(); }

    // A dialog made elsewhere (a test's own); the slot does not own it.
    TDialogSlot& operator=(TDialog* dialog) {
        dialog_ = dialog;
        return *this;
    }
    void Destroy() {
        delete dialog_;
        dialog_ = nullptr;
    }

private:
    mutable TDialog* dialog_ = nullptr;
};
