#pragma once
// What every page of the main window has: the window it belongs to and its tab.
// A page class keeps its controls and state; the window (TForm1) keeps what
// several pages share and calls the page's steps of the main tick in order.
class QWidget;
class TForm1;

class TPage {
protected:
    TForm1& F;

public:
    TPage(TForm1& form, QWidget* tab) : F(form), Tab(tab) {}
    virtual ~TPage() = default;
    TPage(const TPage&) = delete;
    TPage& operator=(const TPage&) = delete;

    // The tab of the page control that holds the page (also the context of its connections).
    QWidget* const Tab;
};
