#pragma once
// Relay configuration. Each screen registers its own panels and callbacks;
// relays_register() calls them all.
void relays_register();
void reles_register();          // entry, hub, relay configuration screen and saving
void potenciometros_register(); // potentiometer relay configuration
void relays_reset_for_tests();
void reles_reset_for_tests();
void potenciometros_reset_for_tests();
