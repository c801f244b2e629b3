#pragma once
// The language menu of the main window.
void language_menu_register();
void TVK_new_Cambia_Idioma_ESP(int menuBar, const char *item, void *data, int panel);
void TVK_new_Cambia_Idioma_ENG(int menuBar, const char *item, void *data, int panel);
void TVK_new_Cambia_Idioma_ALE(int menuBar, const char *item, void *data, int panel);
void TVK_new_Cambia_Idioma_POR(int menuBar, const char *item, void *data, int panel);
void TVK_new_Cambia_Idioma_ITA(int menuBar, const char *item, void *data, int panel);
// Marks the menu item of the language in use (the stored one) on the main window `panel`.
void language_menu_mark(int panel);
