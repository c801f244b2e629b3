#pragma once
// What the configuration screens share beyond the screen kit: the integer a
// control holds, the single-precision value of a number field, and the captions of the
// inputs-and-outputs screens' save and close buttons.

namespace config {

// The integer a control holds, truncated toward zero (0 while it holds nothing).
long long integerOf(int panel, const char *ctrl);

// The device float a number field holds; false while its text is no number.
bool floatOf(int panel, const char *ctrl, float *v);

// Labels the save and close buttons of an inputs-and-outputs screen.
void labelSaveAndClose(int panel, const char *save, const char *close);

} // namespace config
