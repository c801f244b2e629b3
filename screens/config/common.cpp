#include "screens/config/common.h"

#include "screens/kit/image.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"

namespace config {

long long integerOf(int panel, const char *ctrl)
{
    return kit::toInteger(GetCtrlVal(panel, ctrl).toDouble());
}

bool floatOf(int panel, const char *ctrl, float *v)
{
    const QVariant value = GetCtrlVal(panel, ctrl);
    if (!value.isValid())
        return false;
    // A number field in single precision holds a float's value: the conversion is exact.
    *v = float(value.toDouble());
    return true;
}

void labelSaveAndClose(int panel, const char *save, const char *close)
{
    SetCtrlAttribute(panel, save, ATTR_LABEL_TEXT, kit::text(509, "Save"));
    SetCtrlAttribute(panel, close, ATTR_LABEL_TEXT, kit::text(449, "Exit"));
}

void ReturningScreen::close()
{
    if (!confirmClose())
        return;
    const int opener = m_opener;
    DiscardPanel(panel()); // this object goes with its panel
    DisplayPanel(opener);
}

} // namespace config
