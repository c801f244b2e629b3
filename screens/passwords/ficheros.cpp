// Configuration files from the File menu: save the device's configuration to a file, load
// a file into the device (device/configfile.h holds the format and the ranges). Cancelling
// a prompt or a file chooser ends the command without a message.
#include "screens/passwords/cambio.h"
#include "screens/passwords/claves.h"
#include "screens/passwords/config_windows.h"
#include "device/settings_view.h"

#include "device/configfile.h"
#include "journal/recorder.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"

void TVK_New_Guardar_Conf(int, const char *, void *, int)
{
    const QString path = configview_choose_file(true);
    if (path.isEmpty())
        return;
    const QString title = kit::text(288);
    switch (configfile::save(path)) {
    case configfile::Result::Ok:
        MessagePopup(title, kit::text(283));
        break;
    case configfile::Result::DeviceFailed: // an existing file is left as it was
        MessagePopup(title, kit::text(284));
        break;
    default:
        MessagePopup(title, kit::text(532, "The file could not be written.\n"
                                                "An existing file has been left as it was.")
                                 + "\n" + path);
        break;
    }
}

void TVK_New_Cargar_Conf(int, const char *, void *, int)
{
    // Both passwords first: their writes unlock the device for the configuration writes.
    if (!passwordrules::unlockForLoad())
        return;
    const QString path = configview_choose_file(false);
    if (path.isEmpty())
        return;

    const QString title = kit::text(287);
    // The file is read and checked before anything is sent (configfile::load's order); each
    // range's write is recorded in the change history, with the one read before it.
    configfile::Image image{};
    configfile::Result r = configfile::readFile(path, &image);
    if (r == configfile::Result::Ok) {
        const journal::Source opener(QStringLiteral("file-load"));
        if (configfile::writeDevice(image) != 1)
            r = configfile::Result::DeviceFailed;
    }
    switch (r) {
    case configfile::Result::Ok:
        MessagePopup(title, kit::text(285));
        // Then what the device holds, read back: a window lists what it did not take.
        configview_check_written(image, settingsview::allRanges());
        break;
    case configfile::Result::DeviceFailed:
        MessagePopup(title, kit::text(286));
        break;
    case configfile::Result::NotConfig:
        MessagePopup(title, kit::text(531, "The file is not a configuration file of the "
                                                "device.\nNothing has been written to the device.")
                                 + "\n" + path);
        break;
    case configfile::Result::FileFailed:
        MessagePopup(title, kit::text(533, "The file could not be read.\n"
                                                "Nothing has been written to the device.")
                                 + "\n" + path);
        break;
    }
}
