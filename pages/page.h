#pragma once
// The one shape every page of the window's tab bar has.  The window builds
// the pages from a table and talks to each only through this: its number
// (job codes carry it in their top hexadecimal digit, and the scheduler runs
// the sequencers in its order), the port's state, the language and the
// scheduler's turn.  What a page offers beyond that (its values for the
// parameter files, its widgets for tests) it offers under its own names.

#include <cstdint>

class QTabWidget;
class QWidget;
struct PageJobState;

class Page {
public:
    virtual ~Page() = default;

    // 1 basic parameters, 2 mode control, 3 I/O, 4 PDO, 5 step program,
    // 6 SDO debug, 7 one-key, from 8 on the pages added since.
    virtual uint8_t pageNumber() const = 0;
    // The link opened or closed: the page's editors and buttons follow it.
    virtual void setPortOpen(bool open) = 0;
    // Texts of the form and texts set in code, again in the language now installed.
    virtual void retranslate() = 0;
    // Every scheduler run: `jobCode` is the job's code when this page owns
    // it, -1 otherwise (the one-key page sees every code).  A sequencer
    // places at most one request per eligible turn.
    virtual void runSequencer(uint8_t node, int16_t jobCode) = 0;
};

// What the window hands a page it builds.  What a page needs beyond this (a
// signal to the window, another page's values) the window wires once all
// pages exist (MainWindow::wirePages).
struct PageContext {
    QWidget *tab;          // the page's tab, empty: the page puts its form in it
    QTabWidget *pageTabs;  // the tab bar the tab stands in
    PageJobState &jobs;
};

// A widget that fills `tab` edge to edge, for the page's form to be set up
// on; the tab owns it.
QWidget *formWidgetIn(QWidget *tab);
