#pragma once
// Shared by the relay screen's files: the table of the two relays, the tables of modes,
// functions and alarm types, and small helpers over the panel runtime.
#include "screens/kit/device_screen.h"
#include "screens/kit/link_args.h"
#include "screens/kit/text.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace reles {


// A label of this screen's own, with the English text shown while a language file written
// before it does not provide it (kit::text(etiqueta, reserva)).
struct Texto {
    int etiqueta;
    const char *reserva;
    QString texto() const { return kit::text(etiqueta, reserva); }
};

// What tells relay 1 from relay 2: its control names and where its values lie in the
// device's blocks.
struct Rele {
    int numero;          // 1 or 2
    const char *prefijo; // "CONF_RELES_R1": every element of the relay begins with it
    int valorBase;       // its first value in the relay block's 18 values (0 / 9)
    int registroEstado;  // the NO/NC state register, written alone (820 / 831)
    int bitContacto;     // its bit in the digital block's value 2 and value 3 (0 / 1)
    int slotBase;        // its F0 selection in the multi-function block's values (0 / 12)
    int slotValorBase;   // its F0 real value there (6 / 18)
    int slotEstados;     // its slot-state byte there (24 / 25)
    int imagen;          // its first byte in the 44-byte relay block image (0 / 22)
    int (*escribirSlots)(int, unsigned char, unsigned char *, const char *, int, const char *);
    // What each slot handler puts in the slot's aux indicator before looking at the
    // selection (and raises to 2 for selections 12 and 13); -1: the indicator is not touched.
    int auxSlot[6];
};
extern const Rele kReles[2];
inline const Rele &R1() { return kReles[0]; }
inline const Rele &R2() { return kReles[1]; }

// Function list: the selections of the function rings (0..13 in modes 0..2, 500 and 501 in
// mode 3) and of the slots (0..13).
struct Funcion {
    int codigo;
    const char *esquema;   // picture shown on the panel
    int descripcion;       // label whose text describes the function
    int grupo;
    bool auxDoble;         // both aux indicators show 2 (otherwise 1 and 0)
    bool inactiva;         // no function: the value fields dimmed, the inactive marker shown
    const char *documento; // schematic the document button opens in modes 0..2
};
// The row of function f, or null when f is not in the list.
const Funcion *funcion(int f);
inline constexpr int kMaxFuncionSimple = 13; // functions of rings and slots run 0..13

// Modes: what each mode makes of the relay's elements. An action per ring value 0..4:
// 'D' dimmed, 'L' live, 'H' hidden, 'S' shown, ' ' left as it is.
struct ElementoModo {
    const char *sufijo;
    char accion[6];
};
extern const ElementoModo kElementosModo[];
extern const int kElementosModoCount;
inline constexpr int kModos = 5; // ring values 0..4 (device modes 4 and 5 share 4)

// What a mode does last, once its elements are set.
enum class FinModo {
    SinFuncion,   // code and group 0
    Funcion,      // the function handler for the ring of modes 0..2
    FuncionM3,    // the general schematic, then the function handler for the mode-3 ring
    Multifuncion, // the slot layout shown, group 10, the six slot handlers
};
extern const FinModo kFinModo[kModos];
extern const Texto kNombreModo[kModos]; // label naming each ring value
// The schematic document of each ring value; null: the function's own document.
extern const char *const kDocumentoModo[kModos];

// The single- and multi-function layouts (suffixes after the relay's prefix; the slot
// elements are per slot, after "_Fn").
extern const char *const kSimple[];
extern const int kSimpleCount;
extern const char *const kSlotElementos[];
extern const int kSlotElementosCount;
inline constexpr int kAdornosMulti = 6;
inline constexpr int kGrupoMulti = 10;

// Alarm types (relay value 5).
struct Alarma {
    int tipo;
    const char *imagen; // picture on the panel, and the document the alarm button opens
    Texto nombre;       // label naming the type in the ring
    bool primerValor;   // the first scaled value and its two companions are shown
};
const Alarma *alarma(int tipo);
extern const Alarma kAlarmas[2];

inline constexpr const char *kEsquemaGeneral = "Esquema.png";

// Labels of this screen's own texts.
inline constexpr Texto kEtqSoftware{516, "Software"};
inline constexpr Texto kEtqDocumento{
    521, "The document could not be opened (it is not beside the program, or no viewer takes "
         "it):\n%1"};
inline constexpr Texto kEtqGuardar{288, "Save"};
inline constexpr Texto kEtqEsquema{523, "Wiring diagram"};
inline constexpr Texto kEtqTipoAlarma{524, "Alarm type"};

// Control names.
inline QByteArray id(const Rele &r, const char *sufijo) { return QByteArray(r.prefijo) + sufijo; }
inline QByteArray idSlot(const Rele &r, int n, const char *sufijo = "")
{
    return QByteArray(r.prefijo) + "_F" + QByteArray::number(n) + sufijo;
}

// Panel helpers, per relay.
void poner(int panel, const Rele &r, const char *sufijo, const QVariant &valor);
int leerEntero(int panel, const QByteArray &control);
double leerReal(int panel, const QByteArray &control);
void mostrar(int panel, const QByteArray &control, bool visible);
void atenuar(int panel, const QByteArray &control, bool dimmed);

// The handlers shared by both relays (reles_funciones.cpp).
void modo(int panel, const Rele &r);
void funcion(int panel, const Rele &r, const QByteArray &anillo);
void tipoAlarma(int panel, const Rele &r);
void slot(int panel, const Rele &r, int n);

// The texts of the rings (reles_funciones.cpp).
void llenarAnillos(int panel);

// The open relay configuration screen. Each relay-1 and relay-2 callback forwards to one
// member with its relay's row of kReles.
class RelayScreen : public kit::DeviceScreen {
public:
    explicit RelayScreen(int panel);
    ~RelayScreen() override;

    // reles.cpp: the one reading of an opening, the NO/NC switch, closing back to the hub.
    void read();
    int contactSwitch(const Rele &r);
    void close();
    // reles_guardar.cpp
    void save();
    // reles_funciones.cpp: what the screen makes of the operator's choices.
    void mode(const Rele &r);
    void function(const Rele &r, const char *ring);
    void alarmType(const Rele &r);
    void slotChanged(const Rele &r, int slot);
    void openSchematic(const Rele &r);
    void openAlarmDocument(const Rele &r);
};

} // namespace reles
