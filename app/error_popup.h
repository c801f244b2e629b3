#pragma once
// The short self-closing popup that shows a link failure (after the link's filter).
void link_error_popup(const char *title, const char *message);
int valida_error_COM(int panel, const char *control, int event, void *data, int e1, int e2);
// How long the popup stays up when nobody presses OK ([Link] ErrorPopupSeconds, default 2,
// 0..60 s).
double error_popup_seconds();
