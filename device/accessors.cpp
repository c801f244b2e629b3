/*
 * Turns each named register block into one Modbus exchange. Readers build a function-3 request in
 * the shared buffers, send it through the link engine, hand the raw reply to the write seam and
 * decode it into the caller's array. Writers pass the caller's bytes, starting at the block's
 * source offset, to the write seam's function-16 writer. The READER and WRITER macros stamp out
 * the public functions from one block descriptor each. The range functions do the same for any
 * start and count with stack buffers, and every result is normalised to 1 or -1.
 */
#include "device/accessors.h"

#include "device/registers.h"
#include "device/write_seam.h"
#include "link/engine.h"
#include "link/frames.h"
#include "link/timing.h"

// Used only by the block accessors; the range functions below have their own stack buffers, so
// they leave these two untouched.
unsigned char TVK_Buffer_Peticion[304];
unsigned char TVK_Buffer_Respuesta[304];

namespace {
using namespace regmap;

// The five link arguments every accessor receives, bundled so the helpers take one parameter.
struct Link {
    int port;
    unsigned char slave;
    const char *telephone;
    int tcpPort;
    const char *ip;
};

writeseam::Target target(const Link &l)
{
    // A null telephone or server address becomes an empty string, so the write seam is always
    // given non-null text.
    return {l.port, l.slave, l.telephone ? l.telephone : "", l.tcpPort, l.ip ? l.ip : ""};
}

// One function-3 request for a block; on success decodes its values, else leaves them.
int readBlock(const Link &l, const ReadBlock &b, float *floats, int *ints = nullptr,
              unsigned char *bytes = nullptr)
{
    // The engine is given a 6-byte request and told to expect 2 * count data bytes back; the cast
    // keeps only the low byte of count, so a block is limited to what one byte can express.
    Brix_Comando_Lectura(l.slave, 3, b.start, (unsigned char)b.count, TVK_Buffer_Peticion);
    // Any engine result but 1 returns here, before decoding, so the caller's arrays keep what they
    // held.
    if (Brix_Transmitir_Modbus(l.port, TVK_Buffer_Peticion, 6, TVK_Buffer_Respuesta,
                               2 * b.count, 0, l.telephone, l.tcpPort, l.ip) != 1)
        return -1;
    // Data starts at reply byte 3, after the address, function and byte-count bytes of a
    // function-3 reply; the seam sees these raw bytes before they are decoded.
    writeseam::notifyRead(target(l), b.start, b.count, TVK_Buffer_Respuesta + 3);
    decodeBlock(b, TVK_Buffer_Respuesta + 3, floats, ints, bytes);
    return 1;
}

// One function-16 request for a block from the caller's bytes.
int writeBlock(const Link &l, const WriteBlock &b, const unsigned char *values)
{
    // The block's bytes start sourceOffset bytes into the caller's array, so an offset of 4 sends
    // values[4] onward; any seam result other than 1 comes back as -1.
    return writeseam::writeRegisters(target(l), b.start, b.count, values + b.sourceOffset,
                                     TVK_Buffer_Peticion, TVK_Buffer_Respuesta) == 1 ? 1 : -1;
}
} // namespace

// LINK rebuilds a Link from the parameter names that READER and WRITER declare, so it only
// compiles inside those bodies.
#define LINK {port, slave, telephone, tcpPort, ip}
#define READER(name, T)                                                                  \
    int name(int port, unsigned char slave, T *values, const char *telephone, int tcpPort,     \
             const char *ip)
#define WRITER(name, block)                                                                     \
    int name(int port, unsigned char slave, unsigned char *values, const char *telephone,      \
             int tcpPort, const char *ip)                                                      \
    {                                                                                           \
        return writeBlock(LINK, block, values);                                                 \
    }

READER(TVK_new_Brix_Leer_Prametros_Red, float) { return readBlock(LINK, rd::Network, values); }
READER(TVK_new_Brix_Leer_Energia, float) { return readBlock(LINK, rd::Energy, values); }
READER(TVK_new_Brix_Leer_In_Anal, float) { return readBlock(LINK, rd::AnalogInput, values); }
READER(TVK_new_Brix_Leer_Valor_Anal, float) { return readBlock(LINK, rd::AnalogValue, values); }
READER(TVK_new_Brix_Leer_Out_Anal, float) { return readBlock(LINK, rd::AnalogOutput1, values); }
READER(TVK_new_Brix_Leer_Out_Anal_2, float) { return readBlock(LINK, rd::AnalogOutput2, values); }
READER(TVK_new_Brix_Leer_Potenciometros, float) { return readBlock(LINK, rd::Potentiometers, values); }
// Readers of non-float blocks pass null for the arrays they do not fill; this one fills the ints
// array.
READER(TVK_new_Brix_Leer_Pot_Extremos, int) { return readBlock(LINK, rd::PotRanges, nullptr, values); }
READER(TVK_new_Brix_Leer_Contrasenas, float) { return readBlock(LINK, rd::Passwords, values); }
READER(TVK_new_Brix_Leer_Conf_Equipo, float) { return readBlock(LINK, rd::Equipment, values); }
READER(TVK_new_Brix_Leer_Conf_Reles, float) { return readBlock(LINK, rd::Relays, values); }
READER(TVK_new_Brix_Leer_Conf_Reles_1, float) { return readBlock(LINK, rd::RelaySource, values); }
// The bytes go through the third array, with the float and int arrays null.
READER(TVK_new_Brix_Leer_Modelo_Version, unsigned char) { return readBlock(LINK, rd::ModelVersion, nullptr, nullptr, values); }
READER(TVK_new_Brix_Leer_Conf_Multi_Reles, float) { return readBlock(LINK, rd::MultiRelays, values); }

READER(TVK_new_Brix_Leer_In_Digital, float)
{
    // A failed first read returns before the pause and leaves all eight values as they were.
    if (readBlock(LINK, rd::DigitalState, values) != 1)
        return -1;
    linktiming::pauseBetweenExchanges(linktiming::digitalInputPause());
    // The configuration block fills values[6] onward, so the array must hold the state values
    // followed by the configuration values.
    return readBlock(LINK, rd::DigitalConfig, values + 6);
}

WRITER(TVK_new_Brix_Escribir_In_Digital, wr::DigitalConfig)
WRITER(TVK_new_Brix_Escribir_In_Anal, wr::AnalogInput)
WRITER(TVK_new_Brix_Escribir_Out_Anal, wr::AnalogOutput1)
WRITER(TVK_new_Brix_Escribir_Out_Anal_2, wr::AnalogOutput2)
WRITER(TVK_new_Brix_Escribir_Conf_Pot, wr::PotRanges)
WRITER(TVK_new_Brix_Escribir_Contrasena_E, wr::EquipmentPassword)
WRITER(TVK_new_Brix_Escribir_Contrasena_R, wr::RelayPassword)
WRITER(TVK_new_Brix_Escribir_Conf_Equipo, wr::Equipment)
WRITER(TVK_new_Brix_Escribir_Conf_Reles, wr::Relays)
WRITER(TVK_new_Brix_Escribir_Conf_Reles_1, wr::RelaySource)
WRITER(TVK_new_Brix_Escribir_Modelo_Version, wr::ModelVersion)
WRITER(TVK_new_Brix_Escribir_Conf_Multi_Reles_R1, wr::MultiRelaysR1)
WRITER(TVK_new_Brix_Escribir_Conf_Multi_Reles_R2, wr::MultiRelaysR2)
WRITER(TVK_new_Reset_Cont_Energias, wr::EnergyReset)

int TVK_new_Brix_Leer_Rango(int port, unsigned char slave, int start, int count,
                            unsigned char *bytes, const char *telephone, int tcpPort,
                            const char *ip)
{
    // 1..125 is the Modbus limit for a function-3 read; it also keeps count within the byte cast
    // below and the 2 * count data bytes inside the 304-byte reply.
    if (count < 1 || count > 125)
        return -1;
    unsigned char request[304], reply[304];
    Brix_Comando_Lectura(slave, 3, start, (unsigned char)count, request);
    if (Brix_Transmitir_Modbus(port, request, 6, reply, 2 * count, 0, telephone, tcpPort, ip) != 1)
        return -1;
    writeseam::notifyRead(target({port, slave, telephone, tcpPort, ip}), start, count, reply + 3);
    // The data bytes are copied unchanged, high byte first as on the wire; bytes must have room
    // for 2 * count.
    for (int i = 0; i < 2 * count; ++i)
        bytes[i] = reply[3 + i];
    return 1;
}

int TVK_new_Brix_Escribir_Rango(int port, unsigned char slave, int start, int count,
                                const unsigned char *bytes, const char *telephone,
                                int tcpPort, const char *ip)
{
    // 1..123 is the Modbus limit for a function-16 write; bytes must hold 2 * count register bytes
    // in wire order.
    if (count < 1 || count > 123)
        return -1;
    unsigned char request[304], reply[304];
    return writeseam::writeRegisters(target({port, slave, telephone, tcpPort, ip}), start, count,
                                     bytes, request, reply) == 1 ? 1 : -1;
}
