#pragma once
// The panel runtime every screen is written against: panels loaded by resource number from
// the Designer layouts in resources/panels, controls addressed by their symbolic id (the
// widget's object name), callbacks bound by name from the layout, timers, menus, modal
// popups and the event loop. All of it runs on the one user-interface thread.
//
// Layout conventions (resources/panels/*.ui):
//  - a control's object name is its symbolic id ("ESTADO_TIMER", "PRINCIPAL_CONECTAR");
//  - the dynamic property "callback" names the function called on its events (registered
//    with ui::registerCallback); menu actions carry the same property, naming a function
//    registered with ui::registerMenuCallback;
//  - timers are TvkTimer widgets (property "interval" in seconds; "active" makes one tick
//    from the load on, else it waits for ATTR_ENABLED);
//  - tab pages whose content is another panel carry the property "pagePanel" (a resource
//    number): the page is filled with that panel, so one layout serves several pages;
//  - a panel with the property "dialog" takes Enter and Escape as a dialog does (see
//    SetPanelCloseControl and SetPanelDefaultControl).
//
// One header, implemented by service: panels.cpp (panels and their handles), controls.cpp
// (control values and attributes, callbacks, menus, the program's folder), waiting.cpp (the
// event loop and the waits inside callbacks), popups.cpp (modal popups).
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

#include <QWidget>

class QLabel;
class QLineEdit;

using CtrlId = const char *;

enum UiEvent {
    EVENT_NONE = 0,
    EVENT_COMMIT = 1,     // the user changed or pressed the control (see also SetPanelCloseControl)
    EVENT_TIMER_TICK = 2, // a timer's interval elapsed
    EVENT_CLOSE = 3,      // never sent: closing a window commits its close control
};

// Control callbacks: (panel, control, event, callback data, event data 1 and 2). The
// runtime passes the nearest panel handle that holds the control, the control's id, the
// data set with ATTR_CALLBACK_DATA or InstallCtrlCallback, and 0, 0; it ignores the value
// returned.
using CtrlCallback = int (*)(int panel, CtrlId control, int event, void *callbackData,
                             int eventData1, int eventData2);
// Menu callbacks: (menu bar, menu item, callback data, panel). The menu bar's handle is
// its panel's, and the callback data is null.
using MenuCallback = void (*)(int menuBar, CtrlId menuItem, void *callbackData, int panel);

enum UiAttr {
    ATTR_LABEL_TEXT,    // caption of a control (QString)
    ATTR_DIMMED,        // bool: greyed out, no input
    ATTR_VISIBLE,       // bool
    ATTR_ENABLED,       // timers: bool, ticking or not
    ATTR_INTERVAL,      // timers: seconds (double)
    ATTR_MIN_VALUE,     // gauges and numerics: double
    ATTR_MAX_VALUE,     // gauges and numerics: double
    ATTR_IMAGE_FILE,    // picture controls: file name beside the program
    ATTR_ON_TEXT,       // two-state controls: QString
    ATTR_OFF_TEXT,      // two-state controls: QString
    ATTR_TEXT_COLOR,    // int 0xRRGGBB
    ATTR_FRAME_COLOR,   // int 0xRRGGBB: an LED's on colour (other controls ignore it)
    ATTR_WIDTH, ATTR_HEIGHT, ATTR_TOP, ATTR_LEFT, // int pixels
    ATTR_CALLBACK_DATA, // void* as qulonglong
    // panels only (SetPanelAttribute, which also takes the size, position, visible and
    // dimmed attributes above)
    ATTR_TITLE,
    ATTR_ITEM_NAME,     // menus and menu items (SetMenuBarAttribute)
};

// Panels and handles (ui/panels.cpp) -----------------------------------------------------
// Loads panel `resource` (the file argument names the panel file and is kept for the
// callers' sake); parent 0 = a top-level window, else a window of that panel. Returns a
// handle > 0, or negative.
// The panel file every LoadPanel names (the layouts are compiled into the program).
inline constexpr const char *kPanelFile = "TVK_new.uir";
int LoadPanel(int parent, const char *file, int resource);
// An empty dialog window of that fixed size, built at run time (controls: NewCtrl).
int NewPanel(int parent, const QString &title, int top, int left, int height, int width);
int DisplayPanel(int panel);
int HidePanel(int panel);
// Frees the panel and its tab pages' handles. Its timers stop at once; its window is hidden
// and deleted, with its controls, once control is back in the event loop.
int DiscardPanel(int panel);
// Shows it application-modal until RemovePopup: over the window it belongs to, else in the
// middle of the screen unless it was placed; the popup handler is told of it.
int InstallPopup(int panel);
int RemovePopup(int panel);
int SetPanelAttribute(int panel, UiAttr attr, const QVariant &value);
QVariant GetPanelAttribute(int panel, UiAttr attr);
// A handle for page `index` of a tab control (the same one on every call).
int GetPanelHandleFromTabPage(int panel, CtrlId tab, int index, int *pagePanel);
bool PanelExists(int panel);
QWidget *PanelWidget(int panel);
void CenterPanel(int panel);
// The control whose commit runs instead when the panel's window is asked to close (its
// title-bar button: the window stays open, the callback decides), and, in a dialog, when
// Escape is pressed while the control is enabled.
int SetPanelCloseControl(int panel, CtrlId ctrl);
// The command button Enter presses in a dialog (NewPanel and InstallPopup panels, layouts
// marked "dialog") when no command button has the focus. Without one, a button marked
// default in the layout, or the dialog's only visible button.
int SetPanelDefaultControl(int panel, CtrlId ctrl);

namespace ui {

// Panels by resource number: the layouts table registers its setup functions here.
using PanelFactory = QWidget *(*)();
void registerPanel(int resource, const char *name, PanelFactory factory);
// The factory of a Designer layout: ui::registerPanel(N, "PANEL_X", ui::makePanel<Ui::PanelX>).
template <class Form>
QWidget *makePanel()
{
    auto *w = new QWidget;
    Form form;
    form.setupUi(w);
    return w;
}
// Resource numbers of every registered panel, in order.
QList<int> registeredPanels();
// The newest panel of this resource loaded now (LoadPanel, not yet discarded); 0 when none is.
int loadedPanel(int resource);
QString panelName(int resource);

// How the program labels a panel of this resource from the label table (a screen's
// "Poner_Etiquetas" function). A panel labelled two ways (the password screen for either
// password) registers both. Used to show every panel as the program shows it.
using PanelLabeller = void (*)(int panel, char **labels);
void registerPanelLabeller(int resource, PanelLabeller labeller);
QList<PanelLabeller> panelLabellers(int resource);

// Windows on the screen (ui/placement.cpp). A panel shown by DisplayPanel opens whole on
// the screen it opens on (over the window shown last, no larger than the screen leaves room
// for), comes back where it was left when shown again, and is moved back onto its screen
// when it grows past the edge. What a window manager adds around a window not framed yet:
inline constexpr int kTitleBarHeight = 32;
inline constexpr int kFrameBorder = 4;
// The window's place and size are kept in the settings store under this name ([Windows]):
// its first show takes them when they still lie on a present screen (the size no smaller
// than the window needs now); they are saved whenever the window is hidden, and by
// savePlace. Returns false when nothing was saved. LoadPanel names every panel it loads by
// its panel's name ("PANEL_ESTADO"); the program names the main window "Main".
void rememberPlace(int panel, const QString &name);
bool savePlace(int panel);

// Test fixtures: discards every panel (deleted at once) and forgets the popup handler, the
// missing controls, the folder set with setProjectDir and the calls kept from a wait.
// Registered panels, labellers and callbacks stay.
void resetForTests();

} // namespace ui

// Control values and attributes (ui/controls.cpp) ----------------------------------------
// Values are what the control shows: numbers for numerics, rings (the item's value),
// switches and LEDs; text for strings and text messages.
int SetCtrlVal(int panel, CtrlId ctrl, const QVariant &value);
QVariant GetCtrlVal(int panel, CtrlId ctrl);
int SetCtrlAttribute(int panel, CtrlId ctrl, UiAttr attr, const QVariant &value);
QVariant GetCtrlAttribute(int panel, CtrlId ctrl, UiAttr attr);
int ResetTimer(int panel, CtrlId timer);
int InsertListItem(int panel, CtrlId ctrl, int index, const QString &text, int value);
int ClearListCtrl(int panel, CtrlId ctrl);
// Graphs: plots the points as a line with markers in the colour given (0xRRGGBB) and
// returns the curve's number; DeleteGraphPlot clears every curve, whatever the number.
int PlotXY(int panel, CtrlId graph, const float *x, const float *y, int count, int color);
int DeleteGraphPlot(int panel, CtrlId graph, int plot);
QWidget *CtrlWidget(int panel, CtrlId ctrl); // null when the panel has no such control
// Builds a control at run time on a NewPanel panel.
enum CtrlKind { CTRL_COMMAND_BUTTON, CTRL_TEXT_MSG, CTRL_RING, CTRL_LIST, CTRL_NUMERIC, CTRL_STRING };
int NewCtrl(int panel, CtrlKind kind, CtrlId id, const QString &label, int top, int left);
int InstallCtrlCallback(int panel, CtrlId ctrl, CtrlCallback cb, void *data);

// Menus ----------------------------------------------------------------------------------
int GetPanelMenuBar(int panel); // the menu bar's handle (0 when the panel has none)
int SetMenuBarAttribute(int menuBar, CtrlId item, UiAttr attr, const QVariant &value);
QVariant GetMenuBarAttribute(int menuBar, CtrlId item, UiAttr attr);

// The program's folder -------------------------------------------------------------------
// Where the files shipped with the program are: the folder set with ui::setProjectDir,
// else the program's own folder, unless language.ini is missing there and present in the
// installed data folder (<prefix>/share/tvk for <prefix>/bin/tvk).
QString GetProjectDir();

namespace ui {

// Callbacks named in layouts.
void registerCallback(const char *name, CtrlCallback cb);
void registerMenuCallback(const char *name, MenuCallback cb);

// Ids a screen asked for that its panel does not hold, as "<resource>:<id>" (kept for the
// layout tests).
QStringList missingControls();
void clearMissingControls();

// Moves the program's folder (tests give each case its own language file); empty = the
// folder GetProjectDir finds by itself.
void setProjectDir(const QString &dir);

// The program's look, the same on every system, for the panels are laid out for it: the
// Fusion style and DejaVu Sans at 9 points. The fonts in the program's "fonts" folder are
// made available first (an installation that ships them, where the system has none). Once,
// after the application object exists.
void applyProgramLook();

} // namespace ui

// Waiting and the event loop (ui/waiting.cpp) --------------------------------------------
int RunUserInterface();            // runs until QuitUserInterface; nested runs allowed
void QuitUserInterface(int code);  // ends the innermost RunUserInterface with code
void ProcessSystemEvents();        // handles the events pending now, user input included
// Waits that long (nothing for 0 or less): the thread sleeps in slices of at most 15 ms,
// and between them lets the windows repaint as linkIdle() does (see below).
void Delay(double seconds);

namespace ui {

// ---- Waiting inside a callback ----
// A wait runs no other callback: an exchange with the device (and Delay) blocks the
// callback that started it (unlike the loop of a popup window, ProcessSystemEvents or a
// nested RunUserInterface, which run the callbacks of whatever comes meanwhile). While it
// waits, linkIdle() (the link host's idle hook; Delay does the same between its slices)
// lets the windows repaint and the window system's own events (expose, resize, the window
// manager's ping) through, and nothing else of the program. A timer tick, a call posted
// with post() and input meanwhile (from the window system, or sent or posted to a widget:
// clicks, keys, key sequences, a window's close) are kept, and run in their order once the
// wait has returned to the event loop.
void linkIdle();
// True while linkIdle() (or Delay, between its slices) is processing events.
bool waiting();

// ---- Closing a window whose timer tick waits on the device ----
// A timer tick of a polling screen is several exchanges and pauses long. When the screen's
// window is asked to close during one of the tick's waits (its close button clicked or
// pressed with the space bar, its window's close, see SetPanelCloseControl), or the main
// window is (setMainPanel), the tick is called off: the exchange in flight finishes, and
// from then on tickCalledOff() is true until the tick's callback returns. The program binds
// it as the link host's calledOff hook, so the tick's remaining exchanges fail at once
// without sending anything and its pauses between exchanges (and Delay) end at once: the
// callback runs through its failure path and returns, and the close runs after it, from
// the input kept for it. Nothing runs inside the tick, and only one exchange is ever in
// flight. Should the window survive its close (the screen declined it), the timer the tick
// left stopped is started again.
bool tickCalledOff();
// The window whose close ends the program.
void setMainPanel(int panel);
// Runs fn from the event loop, later, and never inside a wait (nothing without a
// QCoreApplication).
void post(std::function<void()> fn);
// Runs fn now, or, inside a wait (or while calls kept from an earlier wait are pending),
// after them in order.
void runWhenFree(std::function<void()> fn);

} // namespace ui

// Accessibility and the keyboard (ui/accessibility.cpp) -----------------------------------
// Every panel's window is exposed to screen readers as a window (or a dialog: see
// SetPanelDefaultControl), named by its title. Each control gets a name from the caption
// that labels it on screen (its own text, its buddy label or the label "<id>_LABEL", the
// captions of its row and column in a table, the caption before it, its group's title) and
// a description from the groups and tab page around it and the row that tells twins apart;
// the controls the program paints expose their state as text (a switch's on or off text, a
// lamp's on or off, a gauge's reading with its value interface, a contact picture's open or
// closed, a graph's points) and announce its changes. Buttons and menus get mnemonics that
// do not clash within their window or menu. All of it is set when the window is shown and
// again after its captions, title or menus change (ATTR_LABEL_TEXT, ATTR_TITLE,
// ATTR_ITEM_NAME), without a screen's help; a name a layout or screen sets itself is kept.
// The layout property "headingControl" names the label whose text follows the title in the
// window's name, for a window whose title another one bears too.
//
// Keys: in every panel's window Enter presses the focused command button; in a screen's
// window (not the main window) Escape commits its close control, as in a dialog.
namespace ui {

// The texts of painted states in the language in use, set with each label table.
struct AccessibleTexts {
    QString on, off;                   // a lamp
    QString contactOpen, contactClosed; // a relay contact picture
    QString point; // "Point %1": a row of a table of points (layout property "pointRows")
};
void setAccessibleTexts(const AccessibleTexts &texts);
AccessibleTexts accessibleTexts();
// Names, descriptions and mnemonics of the panel's window set now (tests; the runtime does
// it by itself when the window is shown and after its captions change).
void labelForAccessibility(int panel);
// A caption without its mnemonic mark ("&&" is one ampersand), and the mnemonic's letter in
// lower case (none when the text has none).
QString withoutMnemonic(const QString &text);
QChar mnemonicOf(const QString &text);
// The text a button, menu or menu item was given, without the mnemonic the runtime added.
QString shownText(const QObject *control, const QString &shown);

} // namespace ui

// Modal popups (ui/popups.cpp) -----------------------------------------------------------
// With a handler set (ui::setPopupHandler), the handler answers them, so that tests do.
void MessagePopup(const QString &title, const QString &text);
// A message about something that went wrong and needs the operator's attention: shown with
// the warning sign, not the information sign.
void WarningPopup(const QString &title, const QString &text);
int ConfirmPopup(const QString &title, const QString &text);            // 1 = yes
// The same question with "no" as the answer Enter gives: for a question whose "yes" loses
// something (unsaved edits).
int ConfirmPopupDefaultNo(const QString &title, const QString &text);   // 1 = yes
// Returns 0 when confirmed (answer in *out, at most maxLength characters), -1 cancelled.
// `allowed`, when given, is a pattern every state of the answer must match in full (a key
// that would break it is not taken). A key or a paste the field does not take, beyond
// maxLength or outside `allowed`, is never dropped in silence: `refusedText` appears under
// the field until the next edit it takes.
int PromptPopup(const QString &title, const QString &prompt, QString *out, int maxLength,
                bool masked = false, const QString &refusedText = {},
                const QString &allowed = {});
// Returns 0 when nothing was chosen, 1 for an existing file, 2 for a new file.
int FileSelectPopupEx(const QString &directory, const QString &fileSpec, const QString &filters,
                      const QString &title, bool save, QString *path);
// Puts the normal arrow back (drops every override cursor) before a popup; the argument is
// not used (callers pass -1).
void SetMouseCursor(int cursor);

namespace ui {

enum class PopupKind { Message, Confirm, Prompt, FileSelect, Panel };

struct PopupRequest {
    PopupKind kind = PopupKind::Message;
    QString title;
    QString text;      // message, confirm question or prompt
    QString fileSpec;  // file popups: default file pattern ("*.bin")
    bool save = false; // file popups: save button
    bool masked = false;
    int maxLength = 0;
    QString refusedText; // prompts: what the line under the field says of a refused key
    QString allowed;     // prompts: the pattern the answer keeps to
    int panel = 0;     // PopupKind::Panel: the panel just shown as a popup
    bool warning = false;   // messages: shown with the warning sign (WarningPopup)
    bool defaultNo = false; // confirmations: "no" is the default button
};

struct PopupAnswer {
    int result = 0;    // ConfirmPopup: 1 yes; PromptPopup: 0 ok, -1 cancel; file: 0 none
    QString text;      // prompt answer or chosen path
};

// With a handler set, popups never show a window: the handler answers them. Panel popups
// (InstallPopup, the language chooser) are real panels; the handler is only told of them.
using PopupHandler = std::function<PopupAnswer(const PopupRequest &)>;
void setPopupHandler(PopupHandler handler);
// The texts of the popups' standard buttons in the language in use, set with each label
// table; an empty text leaves Qt's own.
struct PopupButtonTexts {
    QString yes, no, ok, cancel;
};
void setPopupButtonTexts(const PopupButtonTexts &texts);
PopupButtonTexts popupButtonTexts();
bool hasPopupHandler();
// Tells the handler of a panel shown as a popup (InstallPopup does it itself); returns
// its answer, or an empty one without a handler.
PopupAnswer notifyPanelPopup(int panel, const QString &title, const QString &text);

// A line edit that refuses visibly: whenever it does not take a key or a paste (its
// validator refuses it, or it is already at its maximum length) the field is framed in red
// and `line` shows `text`; both clear at the next edit the field takes. The line keeps its
// height when empty, so the window does not jump.
void showRefusals(QLineEdit *field, QLabel *line, const QString &text);

} // namespace ui
