#pragma once
// The relay wiring schematics ("Esquema*.png") and the alarm-type pictures ("Alarma*.png"),
// all kSchematicWidth x kSchematicHeight pixels.
#include <QString>

inline constexpr int kSchematicWidth = 360;
inline constexpr int kSchematicHeight = 240;

// Writes the nine PNG files into folder; false when one of them could not be written.
bool drawSchematics(const QString &folder);
