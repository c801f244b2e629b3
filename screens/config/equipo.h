#pragma once
// The equipment configuration screen: reads the equipment block (registers 804..814) once
// per opening, lets the operator edit it and writes the whole block back after a
// confirmation. Reached through the equipment password gate (screens/passwords/contrasena.h,
// target 1). The address, format and baud rate here are the device's own link settings;
// the PC's link settings are never touched.
//
// The screen says in its state line where its values come from: being read, read from the
// device, edited (the changed fields are marked until saved), saved, refused by the device,
// not answered, or not readable. Until a read has succeeded the fields hold no device values
// and saving is off; opening the screen again reads again. Closing with unsaved edits asks
// first.

inline constexpr int PANEL_CONF_EQUIPO = 7;

extern int panelConfEquipo; // the equipment configuration panel while it exists

// Opener on the main window: passes the equipment password gate, which opens the screen.
// Returns 0, or -1 when the automatic unlock (protection off) failed.
int TVK_new_Conf_Equipo(int panel, const char *control, int event, void *data, int e1, int e2);
int TVK_new_Timeloop_Conf_Equipo(int panel, const char *control, int event, void *data, int e1,
                                 int e2);
int TVK_new_Guardar_Conf_Equipo(int panel, const char *control, int event, void *data, int e1,
                                int e2);
int TVK_new_Terminar_Conf_Equipo(int panel, const char *control, int event, void *data, int e1,
                                 int e2);
void TVK_new_Poner_Etiquetas_Conf_Eq(int panel, char **labels);

// What the gate opens once the equipment password is accepted: loads, labels and shows the
// screen with its read timer armed and hides hidePanel. Returns 0, or -1.
int equipment_open(int hidePanel);

// The editable fields as integers, in the order of the block, and the high bytes of the
// registers whose low byte is a field: no field shows or edits them, so a save gives them
// back as the device held them at the read.
struct EquipmentFields {
    long long address = 0, format = 0, baudRate = 0, r806 = 0, r807 = 0;
    long long r808 = 0, r810 = 0, r812 = 0, r813 = 0, r814 = 0;
    unsigned char high804 = 0, high806 = 0, high807 = 0;
};

// The 22 data bytes for registers 804..814, high byte first: bytes, not registers, carry
// the widths the device gives each field. The address, 806 and 807 are one byte each (their
// high bytes as read), 805 holds the baud rate code high and the format low, 808 and 810
// are whole 32-bit integers and 812..814 the low 16 bits of their values.
void equipmentImage(const EquipmentFields &c, unsigned char out[22]);
