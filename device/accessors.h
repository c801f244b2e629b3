#pragma once
// Register-block accessors: one reader and one writer per block. Every accessor
// takes (port, slave, values, telephone, TCP port, server address) - the link globals of
// link/link.h - and returns 1 when the engine's exchange succeeded, otherwise -1.
// Readers are silent (report errors 0) and leave the caller's array untouched on failure;
// writers report their failures through Brix_Visualiza_mensaje_de_error (report errors 1)
// and send the caller's register bytes in wire order (high byte first).

// The shared request and reply buffers of every accessor (transactions never overlap).
extern unsigned char TVK_Buffer_Peticion[304];
extern unsigned char TVK_Buffer_Respuesta[304];

#define TVK_ACCESSOR_ARGS int port, unsigned char slave
#define TVK_LINK_ARGS const char *telephone, int tcpPort, const char *ip

// Readers: values are floats unless noted.
int TVK_new_Brix_Leer_Prametros_Red(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS);    // 30
int TVK_new_Brix_Leer_Energia(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS);          // 9
// 8 values: 100..105 first (0..5 kept even if the second request fails), then after the
// DigitalInputPause setting (1.0 s) register 815 (6, 7).
int TVK_new_Brix_Leer_In_Digital(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS);
int TVK_new_Brix_Leer_In_Anal(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS);          // 11
int TVK_new_Brix_Leer_Valor_Anal(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS);       // 1
int TVK_new_Brix_Leer_Out_Anal(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS);         // 13
int TVK_new_Brix_Leer_Out_Anal_2(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS);       // 13
int TVK_new_Brix_Leer_Potenciometros(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS);   // 5
int TVK_new_Brix_Leer_Pot_Extremos(TVK_ACCESSOR_ARGS, int *values, TVK_LINK_ARGS);       // 10 ints
int TVK_new_Brix_Leer_Contrasenas(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS);      // 2
int TVK_new_Brix_Leer_Conf_Equipo(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS);      // 10
int TVK_new_Brix_Leer_Conf_Reles(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS);       // 18
int TVK_new_Brix_Leer_Conf_Reles_1(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS);     // 1
int TVK_new_Brix_Leer_Modelo_Version(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS); // 16 bytes
int TVK_new_Brix_Leer_Conf_Multi_Reles(TVK_ACCESSOR_ARGS, float *values, TVK_LINK_ARGS); // 26

// Writers: values holds the register bytes (device/registers.h tells where each one starts).
int TVK_new_Brix_Escribir_In_Digital(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS);
int TVK_new_Brix_Escribir_In_Anal(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS);
int TVK_new_Brix_Escribir_Out_Anal(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS);
int TVK_new_Brix_Escribir_Out_Anal_2(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS);
int TVK_new_Brix_Escribir_Conf_Pot(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS);
int TVK_new_Brix_Escribir_Contrasena_E(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS);
int TVK_new_Brix_Escribir_Contrasena_R(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS);
int TVK_new_Brix_Escribir_Conf_Equipo(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS); // from byte 4
int TVK_new_Brix_Escribir_Conf_Reles(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS);
int TVK_new_Brix_Escribir_Conf_Reles_1(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS); // from byte 2
int TVK_new_Brix_Escribir_Modelo_Version(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS); // to 0x20E4
int TVK_new_Brix_Escribir_Conf_Multi_Reles_R1(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS);
int TVK_new_Brix_Escribir_Conf_Multi_Reles_R2(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS);
int TVK_new_Reset_Cont_Energias(TVK_ACCESSOR_ARGS, unsigned char *values, TVK_LINK_ARGS);

// Raw register ranges (configuration files), with buffers of their own (not the
// shared ones). Read: count registers (1..125) from start into 2*count bytes, high byte
// first, silent on failure. Write: count registers (1..123) from 2*count bytes, failures
// reported. Both return 1 or -1.
int TVK_new_Brix_Leer_Rango(TVK_ACCESSOR_ARGS, int start, int count, unsigned char *bytes,
                            TVK_LINK_ARGS);
int TVK_new_Brix_Escribir_Rango(TVK_ACCESSOR_ARGS, int start, int count,
                                const unsigned char *bytes, TVK_LINK_ARGS);

#undef TVK_ACCESSOR_ARGS
#undef TVK_LINK_ARGS
