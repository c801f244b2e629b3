/*
 * Holds the two password registers, turns typed text into a password, asks through masked prompts
 * and sends values to a register two bytes at a time. ask wraps parse and repeats until it gets a
 * number or a cancel, and askNewPassword calls ask twice and compares the answers. changeSequence
 * and unlockForLoad build on write, and each stops at the first value the device does not take.
 */
#include "screens/passwords/claves.h"

#include "device/accessors.h"
#include "journal/recorder.h"
#include "link/link.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"

#include <iterator>

namespace passwordrules {

const PasswordRegister kEquipment{211, 192, TVK_new_Brix_Escribir_Contrasena_E};
const PasswordRegister kRelays{212, 190, TVK_new_Brix_Escribir_Contrasena_R};

QString label(int n)
{
    static const char *const kEnglish[] = {
        "Repeat new password",
        "The two new passwords are not the same.\nNothing has been sent to the device.",
        "A password has at most four digits (0 to 9998): what you just typed was not taken.",
        "Password protection has been removed: the configuration screens open without asking "
        "for a password.",
        "Password protection has been restored: the configuration screens ask for the new "
        "passwords.",
        "Password protection has not been removed.",
        "Password protection has not been restored.",
        "The equipment password has been changed; the relay password is still the "
        "unprotected-mode password.",
        "The device has taken the new password.",
        "Password change",
    };
    // Only labels 661 to 670 have an English text here: label 663 is index 2, the refusal line.
    // Any other n gets an empty English text.
    constexpr int kFirst = 661;
    const int i = n - kFirst;
    return kit::text(n, i >= 0 && i < int(std::size(kEnglish)) ? kEnglish[i] : "");
}

bool parse(const QString &typed, int *value)
{
    const QString t = typed.trimmed();
    // Length is checked after trimming, so " 42 " passes as 42 while "12345" is refused before any
    // digit is read; "0042" gives 42, and the largest value a parse can give is 9999.
    if (t.isEmpty() || t.size() > kDigits)
        return false;
    int v = 0;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = 10 * v + (c.unicode() - '0');
    }
    *value = v;
    return true;
}

int ask(int title, int question, bool acceptCommand)
{
    for (;;) {
        QString reply;
        if (PromptPopup(kit::text(title), label(question), &reply, kDigits, true,
                        label(663), QStringLiteral("[0-9]*"))
            != 0)
            return -1;
        // The prompt is gone from the screen before the device writes block the window.
        ProcessSystemEvents();
        int v = 0;
        const bool number = parse(reply, &v);
        reply.fill(QLatin1Char('0'));
        // 9999 parses but passes only with acceptCommand; an empty answer or any other refusal
        // shows the not-a-number message and asks again.
        if (number && (v <= kMaxPassword || acceptCommand))
            return v;
        warnNotANumber();
    }
}

int askNewPassword(int title)
{
    for (;;) {
        const int newPassword = ask(title, 213, true);
        // A cancel or the change command ends here without the repeat prompt, so a repeat of 9999
        // can never match and is refused as a mismatch.
        if (newPassword < 0 || newPassword == kChangeCommand)
            return newPassword;
        const int repeated = ask(title, 661, true);
        if (repeated < 0)
            return -1;
        if (repeated == newPassword)
            return newPassword;
        MessagePopup("ERROR", label(662));
    }
}

void showRefusals(QLineEdit *field, QLabel *line)
{
    ui::showRefusals(field, line, label(663));
}

int write(const PasswordRegister &r, int value)
{
    // High byte first: 1234 (0x04D2) goes out as 0x04 then 0xD2. Any result other than 1 becomes
    // -1.
    unsigned char data[2] = {static_cast<unsigned char>((value >> 8) & 0xFF),
                              static_cast<unsigned char>(value & 0xFF)};
    const int result = r.write(Puerto, Identidad, data, Telefono, TCP_Puerto, IP);
    data[0] = data[1] = 0;
    return result == 1 ? 1 : -1;
}

bool changeSequence(const PasswordRegister &r, int unlock, int newPassword)
{
    // A change is recorded in the change history (that a password was written, never what).
    const journal::PasswordChange change;
    const journal::Source opener(QStringLiteral("password-change"));
    // Both journal objects live until this expression is done, so they span all three writes; &&
    // stops at the first write that does not return 1, so a refused unlock sends neither 9999 nor
    // the new password.
    return write(r, unlock) == 1 && write(r, kChangeCommand) == 1
           && write(r, newPassword) == 1;
}

bool unlockForLoad()
{
    for (const PasswordRegister *r : {&kEquipment, &kRelays}) {
        // ask runs without acceptCommand, so 9999 is refused here; the relay prompt comes only
        // after the equipment password was accepted.
        const int password = ask(191, r->loadPrompt);
        if (password < 0)
            return false;
        if (write(*r, password) != 1) {
            warnNotAccepted();
            return false;
        }
    }
    return true;
}

void warnNotAccepted(const QString &outcome)
{
    QString text = kit::text(326);
    if (!outcome.isEmpty())
        text += QStringLiteral("\n\n") + outcome;
    MessagePopup(kit::text(325), text);
}

void warnNotANumber()
{
    MessagePopup("ERROR", kit::text(530, "The password must be a number from 0 to 9998."));
}

} // namespace passwordrules
