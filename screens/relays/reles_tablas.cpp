// The relay screen's tables: the two relays, the function list, the modes and the alarm
// types. The handlers read these; nothing here acts.
#include "screens/relays/reles_internal.h"

#include "device/accessors.h"

#include <iterator>

namespace relays {

// Relay 1's row comes first, then relay 2's; the last six values belong to function slots F0..F5.
const Relay kRelays[2] = {
    {1, "CONF_RELES_R1", 0, 820, 0, 0, 6, 24, 0, TVK_new_Brix_Escribir_Conf_Multi_Reles_R1,
     {1, 1, 1, 1, 1, 1}},
    // Relay 2's slot F0 starts its aux indicator at 0, and slots F1..F5 leave theirs alone.
    {2, "CONF_RELES_R2", 9, 831, 1, 12, 18, 25, 22, TVK_new_Brix_Escribir_Conf_Multi_Reles_R2,
     {0, -1, -1, -1, -1, -1}},
};

namespace {

// For functions 12 and 13 the panel shows the LEPO schematic while the document button
// opens the TAZ2 one.
constexpr FunctionRow kFunctions[] = {
    {0, "Esquema.png", 452, 0, false, true, "Esquema.png"},
    {1, "Esquema KOV.png", 453, 1, false, false, "Esquema KOV.png"},
    {2, "Esquema KOV.png", 454, 1, false, false, "Esquema KOV.png"},
    {3, "Esquema TAZ2.png", 455, 2, false, false, "Esquema TAZ2.png"},
    {4, "Esquema TAZD.png", 456, 3, false, false, "Esquema TAZD.png"},
    {5, "Esquema TAZE.png", 457, 4, false, false, "Esquema TAZE.png"},
    {6, "Esquema LEPO.png", 458, 5, false, false, "Esquema LEPO.png"},
    {7, "Esquema LEPO.png", 459, 6, false, false, "Esquema LEPO.png"},
    {8, "Esquema LEPO.png", 460, 7, false, false, "Esquema LEPO.png"},
    {9, "Esquema LEPO.png", 461, 8, false, false, "Esquema LEPO.png"},
    {10, "Esquema KAG.png", 462, 9, false, false, "Esquema KAG.png"},
    {11, "Esquema KAG.png", 463, 9, false, false, "Esquema KAG.png"},
    {12, "Esquema LEPO.png", 469, 12, true, false, "Esquema TAZ2.png"},
    {13, "Esquema LEPO.png", 470, 12, true, false, "Esquema TAZ2.png"},
    {500, "Esquema.png", 464, 500, false, false, "Esquema.png"},
    {501, "Esquema.png", 465, 501, false, false, "Esquema.png"},
};

} // namespace

// Function codes are not contiguous (0..13, then 500 and 501), so the table is searched instead of
// indexed. Any other code, such as 14 or 499, gives nullptr, which callers must check. The pointer
// refers to the static table and never dangles.
const FunctionRow *functionRow(int f)
{
    // Each code appears once, so the row order does not affect the result.
    for (const FunctionRow &x : kFunctions)
        if (x.code == f)
            return &x;
    return nullptr;
}

// Ring value:                             0    1    2    3    4
const ModeElement kModeElements[] = {
    {"_VALOR_1", {'D', 'D', 'L', 'D', 'L'}},
    {"_VALOR_2", {'D', 'D', 'L', 'D', 'L'}},
    {"_ESTADO", {'D', 'L', 'D', 'D', 'D'}},
    {"_FUNCION", {'D', 'D', 'L', 'H', 'H'}},
    {"_FUNCION_M3", {' ', ' ', ' ', 'S', 'H'}},
    {"_VALOR_7", {'D', 'D', 'L', 'L', 'H'}},
    {"_VALOR_8", {'D', 'D', 'L', 'L', 'L'}},
    {"_ALARMA", {'D', 'D', 'L', 'D', 'L'}},
    {"_OPCION", {'D', 'D', 'L', 'L', 'L'}},
    {"_DESCRIPCION", {'D', 'D', 'L', 'L', 'H'}},
    {"_ESQUEMA", {'D', 'D', 'L', 'L', 'H'}},
    {"_IMAGEN_ALARMA", {'D', 'D', 'L', 'D', 'L'}},
    {"_INACTIVO", {'S', 'H', 'H', 'H', 'H'}},
    {"_ADORNO_1", {' ', ' ', ' ', ' ', 'H'}},
    {"_ADORNO_2", {' ', ' ', ' ', ' ', 'H'}},
    {"_AUX_1", {' ', ' ', ' ', ' ', 'H'}},
    {"_CODIGO", {' ', ' ', ' ', ' ', 'H'}},
    {"_TEXTO", {' ', ' ', ' ', ' ', 'H'}},
};
// Derived from the array, so adding a row keeps the count right.
const int kModeElementCount = int(std::size(kModeElements));

// kModeEnd, kModeName and kModeDocument are all indexed by the same ring value 0..4 as the columns
// of kModeElements.
const ModeEnd kModeEnd[kModes] = {ModeEnd::NoFunction, ModeEnd::NoFunction, ModeEnd::Function,
                                  ModeEnd::Mode3Function, ModeEnd::MultiFunction};
const Text kModeName[kModes] = {{510, "No action"},
                                   {511, "Manual (NO/NC)"},
                                   {512, "Single function"},
                                   {513, "Remote control / digital input"},
                                   {219, ""}};
// Modes 3 and 4 open the general schematic whatever the function ring says.
const char *const kModeDocument[kModes] = {nullptr, nullptr, nullptr, kGeneralSchematic,
                                            kGeneralSchematic};

// Every name here also appears in kModeElements.
const char *const kSingleLayout[] = {"_DESCRIPCION", "_ESQUEMA", "_INACTIVO", "_ADORNO_1", "_AUX_1",
                               "_CODIGO",      "_TEXTO",   "_ADORNO_2", "_VALOR_7"};
const int kSingleLayoutCount = int(std::size(kSingleLayout));
// Both counts follow their arrays, so adding an entry needs no other change.
const char *const kSlotElements[] = {"", "_VALOR", "_ECO", "_AUX", "_ESTADO", "_LIBRE"};
const int kSlotElementCount = int(std::size(kSlotElements));

// Rows are looked up by their type value through alarm() below, not by position.
const Alarm kAlarms[2] = {
    {0, "Alarma Follower.png", {514, "Follower"}, true},
    {1, "Alarma Lock.png", {515, "Lock"}, false},
};

// Linear search by type; any type other than 0 or 1 gives nullptr. The result points into the
// static table.
const Alarm *alarm(int type)
{
    for (const Alarm &a : kAlarms)
        if (a.type == type)
            return &a;
    return nullptr;
}

} // namespace relays
