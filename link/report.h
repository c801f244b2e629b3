#pragma once
// How the device link makes itself seen. The link never opens a window: it calls the host
// bound here. The program binds the error popup and the traffic light, tvk-cli binds stderr
// and a no-op light, tests bind a recorder. Unbound, everything is silently dropped.

// Traffic-light pictures, shipped beside the program.
inline constexpr const char *ICON_IDLE = "trffc_a.ico";
inline constexpr const char *ICON_RECEIVING = "trffc_b.ico";
inline constexpr const char *ICON_SENDING = "trffc_c.ico";
inline constexpr const char *ICON_FAILURE = "trffc_d.ico";

// What the link did on its own, without the program opening or closing it.
enum class LinkEvent {
    Dropped,  // the device closed the connection or the serial port went away: the link is
              // closed, and the next exchange opens it again once
    Reopened, // that re-opening worked: the link is open again with the same settings
    Lost,     // that re-opening failed: the link stays closed until the program opens it;
              // or the last keeper let go of a link still away (link_keep_end)
    StillAway, // that re-opening failed while the link is kept (link_keep_begin): the link
               // stays the program's, closed, and the next exchange tries once more
};

struct LinkHost {
    // A link failure that passed the filter: the program shows its self-closing popup.
    void (*showError)(const char *title, const char *message) = nullptr;
    // The traffic light's picture changes (one of the ICON_ files).
    void (*setIcon)(const char *file) = nullptr;
    // A plain message popup of the link ("TCP Client" notices, port open failures).
    void (*message)(const char *title, const char *text) = nullptr;
    // Called between short slices of every wait of an exchange (the reply, the write, the
    // pauses): the program repaints its windows there. Unbound, the waits simply block.
    void (*idle)() = nullptr;
    // The link dropped, was opened again, is still away, or was given up (LinkEvent). code: on
    // Lost and StillAway the result of the last failed opening (Brix_Abrir_Puerto's codes),
    // else 0. May come from inside an exchange.
    void (*linkChanged)(LinkEvent event, int code) = nullptr;
    // Asked before every exchange and between the slices of a pause between exchanges:
    // true once the work that asks for them is called off (the window it fills is being
    // closed). No further exchange then starts (link_called_off_result, nothing sent, no
    // light, no pause) and such a pause ends at once; an exchange already started always
    // finishes, its own pauses included. Unbound, nothing is ever called off.
    bool (*calledOff)() = nullptr;
};

void link_set_host(const LinkHost &host);
const LinkHost &link_host();

// Shows one failure message unless it is a routine link failure: a message containing the
// text of label 24, 25, 22 or 23 of the current language is dropped.
void Brix_Visualiza_mensaje_de_error(const char *title, const char *message);
bool link_is_link_failure(const char *message);

// Lets the host's idle hook run, when bound.
void link_idle();
// The host's calledOff hook, when bound; else false.
bool link_called_off();
// Longest stretch of a wait between two calls of the idle hook, in milliseconds; with no
// hook bound, the whole remaining wait (ms) is one slice.
int link_wait_slice(int ms);

// Sets the traffic light's picture.
void link_traffic_light(const char *file);
