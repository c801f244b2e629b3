#pragma once
// What the configuration screens share beyond the screen kit: the integer a
// control holds, the single-precision value of a number field, and the captions of the
// inputs-and-outputs screens' save and close buttons, and the close of the screens the
// hub opens.
#include "screens/kit/device_screen.h"

namespace config {

// The integer a control holds, truncated toward zero (0 while it holds nothing).
long long integerOf(int panel, const char *ctrl);

// The device float a number field holds; false while its text is no number.
bool floatOf(int panel, const char *ctrl, float *v);

// Labels the save and close buttons of an inputs-and-outputs screen.
void labelSaveAndClose(int panel, const char *save, const char *close);

// A screen that shows the window it was opened from again when it closes (the screens the
// inputs-and-outputs hub opens).
class ReturningScreen : public kit::DeviceScreen {
public:
    ReturningScreen(int panel, const kit::ScreenControls &controls, int opener)
        : DeviceScreen(panel, controls), m_opener(opener)
    {
    }
    // Asks first while edits are unsaved; the operator may keep the screen.
    void close();

private:
    int m_opener; // the window shown again on closing
};

} // namespace config
