// What the relay screen makes of modes, functions, alarm types and function slots, and the
// two document buttons. Nothing here talks to the device: the panel's elements are the
// state. Relay 1 and relay 2 run the same code, each with its row of kRelays.
#include "screens/relays/reles.h"
#include "screens/relays/reles_internal.h"

#include "ui/runtime.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace relays {

namespace {

// While this is empty, openDocument uses openWithSystem. A test's recorder set through
// relay_set_document_opener takes its place for every document button of both relays.
DocumentOpener g_documentOpener;

// Hands the file to QDesktopServices as a local file URL. The result is false when no handler
// takes it, and openDocument then shows its message.
bool openWithSystem(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// A message naming a file: in place of "%1", or after the text when a translation has no
// place for it.
QString withFile(const Text &message, const QString &file)
{
    const QString t = message.text();
    // Example: "Cannot open %1" with docs/a.pdf gives "Cannot open docs/a.pdf". A text without %1
    // gets the file on a new line below it.
    return t.contains(QLatin1String("%1")) ? t.arg(file) : t + '\n' + file;
}

// A document beside the program, handed to the system's viewer. A missing file, or one no
// viewer takes, is said in a message naming the file.
void openDocument(const char *name, const QString &title)
{
    // The name is taken relative to the project directory, so the tables hold only names, never
    // full paths.
    const QString path = QDir(GetProjectDir()).filePath(QString::fromUtf8(name));
    // The native form is used only in messages. The file check and the opener get the path as
    // built.
    const QString native = QDir::toNativeSeparators(path);
    // A missing name, or a directory, gets the message without any opener being called.
    if (!QFileInfo(path).isFile()) {
        MessagePopup(title, withFile(kLabelDocument, native));
        return;
    }
    // A test's opener stands in for the system's viewer completely. Either one's false result
    // gives the same message as a missing file.
    const bool open = g_documentOpener ? g_documentOpener(path) : openWithSystem(path);
    if (!open)
        MessagePopup(title, withFile(kLabelDocument, native));
}

// One letter of a mode's column in kModeElements. D dims, L undims, H hides and S shows. Any other
// letter leaves the element as the base layout of applyMode set it.
void apply(int panel, const QByteArray &control, char action)
{
    switch (action) {
    case 'D': dimControl(panel, control, true); break;
    case 'L': dimControl(panel, control, false); break;
    case 'H': showControl(panel, control, false); break;
    case 'S': showControl(panel, control, true); break;
    default: break;
    }
}

// The multi-function layout of a relay; the empty-slot markers only when asked, since the
// slot handlers decide them.
void layoutMulti(int panel, const Relay &r, bool visible, bool markers)
{
    // All elements of all six slots. The _LIBRE markers are skipped when markers is false, so a
    // shown layout keeps what applySlot decided for them.
    for (int n = 0; n < 6; ++n)
        for (int e = 0; e < kSlotElementCount; ++e) {
            const bool marker = qstrcmp(kSlotElements[e], "_LIBRE") == 0;
            if (!marker || markers)
                showControl(panel, idSlot(r, n, kSlotElements[e]), visible);
        }
    // The decorations are numbered from 1, so kMultiDecorations elements run _MULTI_ADORNO_1 up to
    // _MULTI_ADORNO_kMultiDecorations.
    for (int k = 1; k <= kMultiDecorations; ++k)
        showControl(panel, id(r, "_MULTI_ADORNO_") + QByteArray::number(k), visible);
    showControl(panel, id(r, "_MULTI"), visible);
}

// Rebuilds the ring from nothing with the functions from..to inclusive. Numbers without a row are
// skipped. Each item's value is the function number, so a value read from the device selects it
// directly. Its text is the number and the first line of the description.
void functionItems(int panel, const QByteArray &ring, int from, int to)
{
    ClearListCtrl(panel, ring.constData());
    for (int f = from; f <= to; ++f)
        if (const FunctionRow *x = functionRow(f))
            InsertListItem(panel, ring.constData(), -1,
                           QString("%1 - %2").arg(f).arg(kit::firstLine(x->description)), f);
}

// Modes 0 and 1 leave the schematic and description dimmed, and a save writes the function
// ring of modes 0..2 as the relay's function: they show that ring's function, never one left
// over from the mode before (the mode-3 ring's, say). Nothing else is touched: the function
// does not act in these modes.
void showSavedFunction(int panel, const Relay &r)
{
    // readInteger gives -1 for an empty ring. That value, or any number without a row, falls back
    // to the general schematic and an empty description.
    const FunctionRow *x = functionRow(readInteger(panel, id(r, "_FUNCION")));
    SetCtrlAttribute(panel, id(r, "_ESQUEMA").constData(), ATTR_IMAGE_FILE,
                     x ? x->schematic : kGeneralSchematic);
    putValue(panel, r, "_DESCRIPCION", x ? kit::text(x->description) : QString());
}

} // namespace

void applyMode(int panel, const Relay &r)
{
    // Every mode starts from the same base below: simple ring shown, mode-3 ring and the whole
    // multi layout hidden, single layout shown. Nothing left by the previous mode survives a
    // change.
    const int m = readInteger(panel, id(r, "_MODO"));
    showControl(panel, id(r, "_FUNCION"), true);
    showControl(panel, id(r, "_FUNCION_M3"), false);
    layoutMulti(panel, r, false, true);
    for (int i = 0; i < kSingleLayoutCount; ++i)
        showControl(panel, id(r, kSingleLayout[i]), true);
    // An unread or out-of-range mode stops at the base layout, with no table lookup.
    if (m < 0 || m >= kModes)
        return;
    // The action array is indexed by mode, one letter per element and mode, and is applied through
    // apply.
    for (int i = 0; i < kModeElementCount; ++i)
        apply(panel, id(r, kModeElements[i].suffix), kModeElements[i].action[m]);

    switch (kModeEnd[m]) {
    case ModeEnd::NoFunction:
        // Code and group go to 0 in these modes. showSavedFunction then matches the schematic to
        // the ring that a save writes.
        putValue(panel, r, "_CODIGO", 0);
        putValue(panel, r, "_GRUPO", 0);
        showSavedFunction(panel, r);
        break;
    case ModeEnd::Function:
        applyFunction(panel, r, id(r, "_FUNCION"));
        break;
    case ModeEnd::Mode3Function:
        // The general schematic goes in first. applyFunction replaces it only when the mode-3
        // ring's value has a row.
        SetCtrlAttribute(panel, id(r, "_ESQUEMA").constData(), ATTR_IMAGE_FILE, kGeneralSchematic);
        applyFunction(panel, r, id(r, "_FUNCION_M3"));
        break;
    case ModeEnd::MultiFunction:
        // The markers are left hidden here. The applySlot loop below decides each slot's marker
        // from its own function.
        layoutMulti(panel, r, true, false);
        putValue(panel, r, "_GRUPO", kMultiGroup);
        for (int n = 0; n < 6; ++n)
            applySlot(panel, r, n);
        break;
    }
}

void applyFunction(int panel, const Relay &r, const QByteArray &ring)
{
    static const char *const kValueFields[] = {"_VALOR_8", "_VALOR_7", "_VALOR_2", "_VALOR_1"};
    // An empty ring means the simple ring. The function callbacks pass the name of whichever ring
    // fired.
    const int f = readInteger(panel, ring.isEmpty() ? id(r, "_FUNCION") : ring);
    // This resets what the previous function set: the marker hidden, the values undimmed, and the
    // aux indicators 1 and 0. An unknown function returns after the reset, so the old schematic
    // and description stay.
    showControl(panel, id(r, "_INACTIVO"), false);
    for (const char *v : kValueFields)
        dimControl(panel, id(r, v), false);
    putValue(panel, r, "_AUX_1", 1);
    putValue(panel, r, "_AUX_2", 0);

    const FunctionRow *x = functionRow(f);
    if (!x)
        return;
    SetCtrlAttribute(panel, id(r, "_ESQUEMA").constData(), ATTR_IMAGE_FILE, x->schematic);
    putValue(panel, r, "_DESCRIPCION", kit::text(x->description));
    putValue(panel, r, "_CODIGO", x->code);
    putValue(panel, r, "_GRUPO", x->group);
    // A function with auxDouble shows 2 in both aux indicators.
    if (x->auxDouble) {
        putValue(panel, r, "_AUX_1", 2);
        putValue(panel, r, "_AUX_2", 2);
    }
    // An inactive function dims all four value fields and shows the inactive marker in their
    // place.
    if (x->inactive) {
        for (const char *v : kValueFields)
            dimControl(panel, id(r, v), true);
        showControl(panel, id(r, "_INACTIVO"), true);
    }
}

void applyAlarmType(int panel, const Relay &r)
{
    // An unknown or unread type (-1) leaves the picture and the first value's elements as they
    // were.
    const Alarm *a = alarm(readInteger(panel, id(r, "_ALARMA")));
    if (!a)
        return;
    SetCtrlAttribute(panel, id(r, "_IMAGEN_ALARMA").constData(), ATTR_IMAGE_FILE, a->image);
    // The first value, its caption and its range text are shown together, only for alarm types
    // with firstValue.
    for (const char *e : {"_VALOR_1", "_VALOR_1_AUX1", "_VALOR_1_AUX2"})
        showControl(panel, id(r, e), a->firstValue);
}

void applySlot(int panel, const Relay &r, int n)
{
    const int s = readInteger(panel, idSlot(r, n));
    // A negative entry means the slot has no fixed aux number, and its aux indicator is never
    // written.
    const int aux = r.auxSlot[n];
    // The reset comes first: marker hidden and value undimmed, so a slot changed from an inactive
    // function comes back editable.
    showControl(panel, idSlot(r, n, "_LIBRE"), false);
    dimControl(panel, idSlot(r, n, "_VALOR"), false);
    if (aux >= 0)
        SetCtrlVal(panel, idSlot(r, n, "_AUX").constData(), aux);

    // Only 0..kMaxSimpleFunction with a row counts. Anything else, -1 included, stops here with
    // the echo left as it was.
    const FunctionRow *x = s >= 0 && s <= kMaxSimpleFunction ? functionRow(s) : nullptr;
    if (!x)
        return;
    SetCtrlVal(panel, idSlot(r, n, "_ECO").constData(), s);
    if (x->inactive) {
        showControl(panel, idSlot(r, n, "_LIBRE"), true);
        dimControl(panel, idSlot(r, n, "_VALOR"), true);
    }
    // auxDouble overrides the slot's fixed aux number with 2. This happens only for slots that
    // have one.
    if (x->auxDouble && aux >= 0)
        SetCtrlVal(panel, idSlot(r, n, "_AUX").constData(), 2);
}

// Fills every ring of both relays from the tables. Labelling calls it before the timer reads, so
// each value read selects an item that already exists.
void fillRings(int panel)
{
    for (const Relay &r : kRelays) {
        const QByteArray modeId = id(r, "_MODO");
        ClearListCtrl(panel, modeId.constData());
        // Example: mode 2 named "Limit\nmore text" reads "2 - Limit". The item's value is the mode
        // number.
        for (int m = 0; m < kModes; ++m)
            InsertListItem(panel, modeId.constData(), -1,
                           QString("%1 - %2").arg(m).arg(
                               kModeName[m].text().section(QLatin1Char('\n'), 0, 0)),
                           m);
        functionItems(panel, id(r, "_FUNCION"), 0, kMaxSimpleFunction);
        // The mode-3 ring offers only 500 and 501, and only those of them with a row.
        functionItems(panel, id(r, "_FUNCION_M3"), 500, 501);
        // The six slot rings get the same range as the simple ring, matching the range applySlot
        // accepts.
        for (int n = 0; n < 6; ++n)
            functionItems(panel, idSlot(r, n), 0, kMaxSimpleFunction);
        const QByteArray alarmId = id(r, "_ALARMA");
        ClearListCtrl(panel, alarmId.constData());
        // The item value is the alarm's type, not its place in kAlarms, and alarm() looks it up by
        // that value.
        for (const Alarm &a : kAlarms)
            InsertListItem(panel, alarmId.constData(), -1, a.name.text(), a.type);
    }
}

void openSchematicOf(int panel, const Relay &r)
{
    // The function always comes from the simple ring, even in mode 3.
    const int f = readInteger(panel, id(r, "_FUNCION"));
    const int m = readInteger(panel, id(r, "_MODO"));
    const char *document = nullptr;
    // A mode with its own document comes first. Otherwise it is the simple function's document,
    // when the number is in range and has a row. With neither, nothing opens and no message is
    // shown.
    if (m >= 0 && m < kModes && kModeDocument[m])
        document = kModeDocument[m];
    else if (const FunctionRow *x = f >= 0 && f <= kMaxSimpleFunction ? functionRow(f) : nullptr)
        document = x->document;
    if (document)
        openDocument(document, kLabelSchematic.text());
}

void openAlarmOf(int panel, const Relay &r)
{
    // The alarm type's image file is itself the document, opened relative to the project
    // directory. An unknown type does nothing.
    if (const Alarm *a = alarm(readInteger(panel, id(r, "_ALARMA"))))
        openDocument(a->image, kLabelAlarmType.text());
}

} // namespace relays

void relay_set_document_opener(DocumentOpener opener)
{
    // A single opener is shared by every document button of both relays.
    relays::g_documentOpener = std::move(opener);
}

namespace relays {

// These are the members that kit::onCommit calls. Each passes the screen's panel on to the free
// function doing the same job.
void RelayScreen::mode(const Relay &r) { applyMode(panel(), r); }
void RelayScreen::function(const Relay &r, const char *ring)
{
    // A null ring name becomes an empty one, which applyFunction reads as the simple ring.
    applyFunction(panel(), r, ring ? QByteArray(ring) : QByteArray());
}
void RelayScreen::alarmType(const Relay &r) { applyAlarmType(panel(), r); }
void RelayScreen::slotChanged(const Relay &r, int n) { applySlot(panel(), r, n); }
void RelayScreen::openSchematic(const Relay &r) { openSchematicOf(panel(), r); }
void RelayScreen::openAlarmDocument(const Relay &r) { openAlarmOf(panel(), r); }

} // namespace relays

// The named callbacks: entry points of both relays into the screen, each with its relay's
// row of kRelays ----------------------------------------------------------------------------

using relays::RelayScreen;

// Each callback passes its event to kit::onCommit with the RelayScreen member and its relay's row
// of kRelays.
int TVK_new_Modo_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::mode, relays::R1());
}
int TVK_new_Modo_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::mode, relays::R2());
}
// control is passed on because the simple and mode-3 rings share this callback. The handler reads
// the one that fired.
int TVK_new_Funcion_R1(int panel, const char *control, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::function, relays::R1(), control);
}
int TVK_new_Funcion_R2(int panel, const char *control, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::function, relays::R2(), control);
}
// These drive the alarm type ring, not the function.
int TVK_new_Funcion_Rele_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::alarmType, relays::R1());
}
int TVK_new_Funcion_Rele_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::alarmType, relays::R2());
}
// F0..F5 pass slots 0..5 of relay 1, and the _R2 ones below pass the same slots of relay 2.
int TVK_new_Cambiar_F0_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, relays::R1(), 0);
}
int TVK_new_Cambiar_F1_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, relays::R1(), 1);
}
int TVK_new_Cambiar_F2_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, relays::R1(), 2);
}
int TVK_new_Cambiar_F3_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, relays::R1(), 3);
}
int TVK_new_Cambiar_F4_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, relays::R1(), 4);
}
int TVK_new_Cambiar_F5_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, relays::R1(), 5);
}
int TVK_new_Cambiar_F0_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, relays::R2(), 0);
}
int TVK_new_Cambiar_F1_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, relays::R2(), 1);
}
int TVK_new_Cambiar_F2_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, relays::R2(), 2);
}
int TVK_new_Cambiar_F3_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, relays::R2(), 3);
}
int TVK_new_Cambiar_F4_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, relays::R2(), 4);
}
int TVK_new_Cambiar_F5_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::slotChanged, relays::R2(), 5);
}
// Open buttons open the schematic document, chosen by mode and then function.
int TVK_new_Open_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::openSchematic, relays::R1());
}
int TVK_new_Open_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::openSchematic, relays::R2());
}
// Open_Mode buttons open the alarm type's document.
int TVK_new_Open_Mode_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::openAlarmDocument, relays::R1());
}
int TVK_new_Open_Mode_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &RelayScreen::openAlarmDocument, relays::R2());
}
