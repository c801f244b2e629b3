#pragma once
// Relay configuration. Each screen registers its own panels and callbacks;
// relays_register() calls them all.
void relays_register();
void relay_screens_register();          // entry, hub, relay configuration screen and saving
void potentiometer_screen_register(); // potentiometer relay configuration
// Puts back what a test set in place of the program's own (the document viewer).
void relays_reset_for_tests();
