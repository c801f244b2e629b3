#pragma once
// What the files of the panel runtime share among themselves: the panel table (panels.cpp)
// and the control lookup and callback binding (controls.cpp). Only ui/*.cpp include it;
// the program and the tests use ui/runtime.h.
#include "ui/runtime.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

namespace ui::detail {

// panels.cpp -----------------------------------------------------------------------------

struct PanelRec {
    QPointer<QWidget> widget;
    int resource = 0;
    int parent = 0;   // owning panel of a tab page; 0 for top-level panels
};

// Every handle given out: loaded panels, NewPanel panels and tab pages asked for by handle.
extern std::map<int, PanelRec> g_panels;
int handleOf(QWidget *w); // the handle whose panel is exactly w, else 0
QWidget *panel(int h);    // null for an unknown handle or a panel already deleted

// controls.cpp ---------------------------------------------------------------------------

// The control id on panel h (or the panel itself when id is its name); null when there is
// none. An id the panel does not hold is recorded for ui::missingControls().
QWidget *ctrl(int h, CtrlId id);
// Runs the callback named by the widget's "callback" property, if one is registered under
// that name, for the nearest panel handle that holds the widget.
void dispatch(QWidget *w, int event);
// Connects a control's events to dispatch(): a timer's ticks always, other controls only
// when they name a callback.
void bindControl(QWidget *w);
// Connects the menu actions under top that name a menu callback; handle is their panel.
void bindMenus(QWidget *top, int handle);

// placement.cpp ------------------------------------------------------------------------

// Before a window is shown: its place and size on the screen (see ui/placement.cpp).
void placeForShow(QWidget *w);
// A window was shown or hidden (the next window opens over it; a remembered one is saved).
void noteShown(QWidget *w);
void noteHidden(QWidget *w);
// A shown window that grew past its screen's edge is moved back onto it.
void keepOnScreen(QWidget *w);
// Test fixtures: no window shown yet.
void forgetPlaces();

// accessibility.cpp ----------------------------------------------------------------------

// Installs the program's accessibility interfaces (once).
void prepareForAccessibility();
// Names and mnemonics of a window, now; or soon after a caption of one of its controls
// (or its title or menus) changed, once however many changed.
void labelForAccessibilityNow(QWidget *window);
void captionsChanged(QWidget *control);
// A dialog: a panel built at run time (NewPanel), one shown as a popup (InstallPopup), or a
// layout that says so (property "dialog"). Screens and the main window are not dialogs.
bool isDialog(QWidget *w);

// waiting.cpp ----------------------------------------------------------------------------

// Forgets the calls and input kept from a wait and the main window (ui::resetForTests).
void clearKeptCalls();
// Runs a timer's tick callback: while it runs, a close of the timer's window asked for
// during one of its waits calls the tick off (ui::tickCalledOff).
void runTick(QWidget *timer, const std::function<void()> &tick);

} // namespace ui::detail
