// Modal popups: message, confirmation, prompt and file selection, all answered by the
// popup handler when one is set; and the mouse cursor put back to the arrow.
#include "ui/runtime.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {

ui::PopupHandler g_popupHandler;

} // namespace

void SetMouseCursor(int)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// ---- Popups -----------------------------------------------------------------------------

void MessagePopup(const QString &title, const QString &text)
{
    if (g_popupHandler) {
        g_popupHandler({ui::PopupKind::Message, title, text});
        return;
    }
    QMessageBox::information(QApplication::activeWindow(), title, text);
}

int ConfirmPopup(const QString &title, const QString &text)
{
    if (g_popupHandler)
        return g_popupHandler({ui::PopupKind::Confirm, title, text}).result;
    return QMessageBox::question(QApplication::activeWindow(), title, text) == QMessageBox::Yes
               ? 1
               : 0;
}

int PromptPopup(const QString &title, const QString &prompt, QString *out, int maxLength,
                bool masked)
{
    ui::PopupAnswer a;
    if (g_popupHandler) {
        ui::PopupRequest r{ui::PopupKind::Prompt, title, prompt};
        r.maxLength = maxLength;
        r.masked = masked;
        a = g_popupHandler(r);
    } else {
        QInputDialog d(QApplication::activeWindow());
        d.setWindowTitle(title);
        d.setLabelText(prompt);
        d.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        if (auto *le = d.findChild<QLineEdit *>())
            le->setMaxLength(maxLength);
        a.result = d.exec() == QDialog::Accepted ? 0 : -1;
        a.text = d.textValue();
    }
    if (a.result == 0 && out)
        *out = a.text.left(maxLength);
    return a.result;
}

int FileSelectPopupEx(const QString &directory, const QString &fileSpec, const QString &filters,
                      const QString &title, bool save, QString *path)
{
    QString chosen;
    if (g_popupHandler) {
        ui::PopupRequest r{ui::PopupKind::FileSelect, title, {}, fileSpec, save};
        chosen = g_popupHandler(r).text;
    } else {
        const QString filter = fileSpec + ";;" + filters;
        QFileDialog d(QApplication::activeWindow(), title, directory, filter);
        d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        const QString ext = fileSpec.section('.', -1);
        if (!ext.isEmpty() && !ext.contains('*'))
            d.setDefaultSuffix(ext);
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            chosen = d.selectedFiles().first();
    }
    if (chosen.isEmpty())
        return 0;
    if (path)
        *path = chosen;
    return QFileInfo::exists(chosen) ? 1 : 2;
}

namespace ui {

void setPopupHandler(PopupHandler handler) { g_popupHandler = std::move(handler); }
bool hasPopupHandler() { return bool(g_popupHandler); }

PopupAnswer notifyPanelPopup(int panelHandle, const QString &title, const QString &text)
{
    if (!g_popupHandler)
        return {};
    PopupRequest r{PopupKind::Panel, title, text};
    r.panel = panelHandle;
    return g_popupHandler(r);
}

} // namespace ui
