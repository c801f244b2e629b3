#pragma once
// The device configuration screens. Each screen registers its own panels and callbacks;
// config_register() calls them all.
void config_register();
void equipo_register(); // equipment configuration (equipo*.cpp)
void io_register();     // inputs-and-outputs hub, analog input and outputs, digital inputs
void config_reset_for_tests();
void equipo_reset_for_tests();
void io_reset_for_tests();
