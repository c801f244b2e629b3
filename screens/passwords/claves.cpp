#include "screens/passwords/claves.h"

#include "device/accessors.h"
#include "journal/recorder.h"
#include "link/link.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"

#include <iterator>

namespace claves {

const Registro kEquipo{211, 192, TVK_new_Brix_Escribir_Contrasena_E};
const Registro kReles{212, 190, TVK_new_Brix_Escribir_Contrasena_R};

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
    constexpr int kFirst = 661;
    const int i = n - kFirst;
    return kit::text(n, i >= 0 && i < int(std::size(kEnglish)) ? kEnglish[i] : "");
}

bool leer(const QString &escrito, int *valor)
{
    const QString t = escrito.trimmed();
    if (t.isEmpty() || t.size() > kCifras)
        return false;
    int v = 0;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = 10 * v + (c.unicode() - '0');
    }
    *valor = v;
    return true;
}

int pedir(int titulo, int pregunta, bool admitirComando)
{
    for (;;) {
        QString respuesta;
        if (PromptPopup(kit::text(titulo), label(pregunta), &respuesta, kCifras, true,
                        label(663), QStringLiteral("[0-9]*"))
            != 0)
            return -1;
        // The prompt is gone from the screen before the device writes block the window.
        ProcessSystemEvents();
        int v = 0;
        const bool numero = leer(respuesta, &v);
        respuesta.fill(QLatin1Char('0'));
        if (numero && (v <= kMaxClave || admitirComando))
            return v;
        avisoNoNumero();
    }
}

int askNewPassword(int titulo)
{
    for (;;) {
        const int nueva = pedir(titulo, 213, true);
        if (nueva < 0 || nueva == kComandoCambio)
            return nueva;
        const int repetida = pedir(titulo, 661, true);
        if (repetida < 0)
            return -1;
        if (repetida == nueva)
            return nueva;
        MessagePopup("ERROR", label(662));
    }
}

void showRefusals(QLineEdit *field, QLabel *line)
{
    ui::showRefusals(field, line, label(663));
}

int escribir(const Registro &r, int valor)
{
    unsigned char datos[2] = {static_cast<unsigned char>((valor >> 8) & 0xFF),
                              static_cast<unsigned char>(valor & 0xFF)};
    const int resultado = r.escribir(Puerto, Identidad, datos, Telefono, TCP_Puerto, IP);
    datos[0] = datos[1] = 0;
    return resultado == 1 ? 1 : -1;
}

bool secuencia(const Registro &r, int desbloqueo, int nueva)
{
    // A change is recorded in the change history (that a password was written, never what).
    const journal::PasswordChange cambio;
    const journal::Source origen(QStringLiteral("password-change"));
    return escribir(r, desbloqueo) == 1 && escribir(r, kComandoCambio) == 1
           && escribir(r, nueva) == 1;
}

bool unlockForLoad()
{
    for (const Registro *r : {&kEquipo, &kReles}) {
        const int clave = pedir(191, r->textoCarga);
        if (clave < 0)
            return false;
        if (escribir(*r, clave) != 1) {
            avisoNoAceptada();
            return false;
        }
    }
    return true;
}

void avisoNoAceptada(const QString &outcome)
{
    QString texto = kit::text(326);
    if (!outcome.isEmpty())
        texto += QStringLiteral("\n\n") + outcome;
    MessagePopup(kit::text(325), texto);
}

void avisoNoNumero()
{
    MessagePopup("ERROR", kit::text(530, "The password must be a number from 0 to 9998."));
}

} // namespace claves
