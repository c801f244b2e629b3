// Modal popups: message, confirmation, prompt and file selection, all answered by the
// popup handler when one is set; and the mouse cursor put back to the arrow.
#include "ui/runtime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {

ui::PopupHandler g_popupHandler;
ui::PopupButtonTexts g_buttonTexts;

// The standard buttons in the language in use; a button without a text of its own keeps
// Qt's.
void nameButtons(QMessageBox &box)
{
    const struct {
        QMessageBox::StandardButton button;
        const QString &text;
    } names[] = {{QMessageBox::Yes, g_buttonTexts.yes},
                 {QMessageBox::No, g_buttonTexts.no},
                 {QMessageBox::Ok, g_buttonTexts.ok},
                 {QMessageBox::Cancel, g_buttonTexts.cancel}};
    for (const auto &n : names)
        if (QAbstractButton *b = box.button(n.button); b && !n.text.isEmpty())
            b->setText(n.text);
}

} // namespace

void ui::setPopupButtonTexts(const PopupButtonTexts &texts) { g_buttonTexts = texts; }

ui::PopupButtonTexts ui::popupButtonTexts() { return g_buttonTexts; }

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
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    nameButtons(box);
    box.exec();
}

int ConfirmPopup(const QString &title, const QString &text)
{
    if (g_popupHandler)
        return g_popupHandler({ui::PopupKind::Confirm, title, text}).result;
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    nameButtons(box);
    return box.exec() == QMessageBox::Yes ? 1 : 0;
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
        if (!g_buttonTexts.ok.isEmpty())
            d.setOkButtonText(g_buttonTexts.ok);
        if (!g_buttonTexts.cancel.isEmpty())
            d.setCancelButtonText(g_buttonTexts.cancel);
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
        if (!g_buttonTexts.cancel.isEmpty())
            d.setLabelText(QFileDialog::Reject, g_buttonTexts.cancel);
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
