#pragma once
// The device configuration screens. Each screen registers its own panels and callbacks;
// config_register() calls them all.
void config_register();
void equipment_register(); // equipment configuration (equipo.cpp)
void io_register();        // inputs-and-outputs hub, analog input and outputs, digital inputs
