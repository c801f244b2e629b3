// tvk-bench-cli-modbus: the one-shot benchmark's plain C reference, a libmodbus client that
// reads what `tvk-cli --mbap read network` reads and prints the registers.
//
//   tvk-bench-cli-modbus HOST PORT START COUNT
#include <modbus.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    const int start = std::atoi(argv[3]), count = std::atoi(argv[4]);
    if (count < 1 || count > 125)
        return 2;
    modbus_t *ctx = modbus_new_tcp(argv[1], std::atoi(argv[2]));
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "%s\n", modbus_strerror(errno));
        return 1;
    }
    uint16_t regs[125];
    const int n = modbus_read_registers(ctx, start, count, regs);
    for (int i = 0; i < n; ++i)
        std::printf("%u\n", regs[i]);
    modbus_close(ctx);
    modbus_free(ctx);
    return n == count ? 0 : 1;
}
