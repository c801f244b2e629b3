// Modal popups: message, confirmation, prompt and file selection, all answered by the
// popup handler when one is set; line edits that refuse visibly; and the mouse cursor put
// back to the arrow.
#include "ui/runtime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <memory>

namespace {

// When set, every popup in this file is handed to it instead of opening a Qt dialog: a message
// ignores its answer, a confirmation and a prompt use its result, and a file selection uses its
// text.
ui::PopupHandler g_popupHandler;
// Captions set by setPopupButtonTexts. An empty field leaves Qt's own caption on that button, in
// message boxes, in the prompt and on the file dialog's cancel button.
ui::PopupButtonTexts g_buttonTexts;

// The standard buttons in the language in use; a button without a text of its own keeps
// Qt's.
void nameButtons(QMessageBox &box)
{
    // The table holds references into g_buttonTexts, so it reads the captions in force at the
    // call. Only Yes, No, Ok and Cancel are renamed.
    const struct {
        QMessageBox::StandardButton button;
        const QString &text;
    } names[] = {{QMessageBox::Yes, g_buttonTexts.yes},
                 {QMessageBox::No, g_buttonTexts.no},
                 {QMessageBox::Ok, g_buttonTexts.ok},
                 {QMessageBox::Cancel, g_buttonTexts.cancel}};
    // box.button gives null for a button the box does not have (a confirmation has no Ok), so that
    // row is skipped.
    for (const auto &n : names)
        if (QAbstractButton *b = box.button(n.button); b && !n.text.isEmpty())
            b->setText(n.text);
}

// The prompt window: its question over one line of text, the line that says why a key was
// not taken, OK and Cancel. Enter answers OK, Escape cancels.
ui::PopupAnswer runPrompt(const QString &title, const QString &prompt, int maxLength,
                          bool masked, const QString &refusedText, const QString &allowed)
{
    // The dialog is parented to the active window and lives on the stack. It, and every child
    // created with &d as parent, is destroyed when runPrompt returns.
    QDialog d(QApplication::activeWindow());
    // The fixed object names let findChild look up the dialog, its field and its refusal line by
    // name.
    d.setObjectName("PROMPT_POPUP");
    d.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&d);
    auto *question = new QLabel(prompt, &d);
    auto *field = new QLineEdit(&d);
    field->setObjectName("PROMPT_POPUP_TEXT");
    question->setBuddy(field);
    field->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // The masked field asks input methods not to predict or learn its text.
    if (masked)
        field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // A maxLength of zero or less keeps QLineEdit's own limit.
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    // anchoredPattern makes the expression match the whole text. For example, with allowed
    // "[0-9]*" the text "12" is accepted, but a key that would make "12a" is refused. Such a
    // refusal raises inputRejected, which showRefusals turns into the message.
    if (!allowed.isEmpty())
        field->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QRegularExpression::anchoredPattern(allowed)), field));
    field->setMinimumWidth(240);
    // The refusal line is always created so the layout has the same rows. It is hidden below when
    // there is no refusal text.
    auto *refused = new QLabel(&d);
    refused->setObjectName("PROMPT_POPUP_REFUSED");
    if (!refusedText.isEmpty()) {
        ui::showRefusals(field, refused, refusedText);
        // Room for the refusal from the start: the window does not jump when it appears.
        constexpr int kWidth = 340;
        // The height is measured by wrapping refusedText in a box 340 wide. The 1000 only bounds
        // the measuring rectangle.
        refused->setMinimumHeight(
            refused->fontMetrics()
                .boundingRect(QRect(0, 0, kWidth, 1000), Qt::TextWordWrap, refusedText)
                .height());
        // The left margin is counted twice to stand for both sides, so the label itself gets the
        // 340 pixels used for the measurement above.
        d.setMinimumWidth(kWidth + 2 * layout->contentsMargins().left());
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    if (!g_buttonTexts.ok.isEmpty())
        buttons->button(QDialogButtonBox::Ok)->setText(g_buttonTexts.ok);
    if (!g_buttonTexts.cancel.isEmpty())
        buttons->button(QDialogButtonBox::Cancel)->setText(g_buttonTexts.cancel);
    // exec returns Accepted only for OK. Cancel, Escape and the window's close button all give
    // Rejected.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(question);
    layout->addWidget(field);
    layout->addWidget(refused);
    layout->addWidget(buttons);
    if (refusedText.isEmpty())
        refused->hide();
    field->setFocus();

    ui::PopupAnswer a;
    // 0 for OK and -1 for cancel: the same values a popup handler answers with.
    a.result = d.exec() == QDialog::Accepted ? 0 : -1;
    // The text is copied out before the field is emptied. PromptPopup overwrites its own copy
    // after use.
    a.text = field->text();
    field->clear();
    return a;
}

} // namespace

void ui::setPopupButtonTexts(const PopupButtonTexts &texts) { g_buttonTexts = texts; }

ui::PopupButtonTexts ui::popupButtonTexts() { return g_buttonTexts; }

// The argument is ignored. Override cursors stack and each restore undoes only one, so the loop
// pops them all until none is left.
void SetMouseCursor(int)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// ---- Popups -----------------------------------------------------------------------------

namespace {

void message(const QString &title, const QString &text, bool warning)
{
    if (g_popupHandler) {
        // Fields not named here keep the defaults of PopupRequest. Only the flag that matters to
        // this kind is set.
        ui::PopupRequest r{ui::PopupKind::Message, title, text};
        r.warning = warning;
        g_popupHandler(r);
        return;
    }
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, title, text,
                    QMessageBox::Ok, QApplication::activeWindow());
    nameButtons(box);
    box.exec();
}

// Gives 1 for Yes and 0 for No. With a handler, its result is passed through unchanged.
int confirm(const QString &title, const QString &text, bool defaultNo)
{
    if (g_popupHandler) {
        ui::PopupRequest r{ui::PopupKind::Confirm, title, text};
        r.defaultNo = defaultNo;
        return g_popupHandler(r).result;
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    nameButtons(box);
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    // Escape always answers No, whichever button is the default.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? 1 : 0;
}

} // namespace

void MessagePopup(const QString &title, const QString &text) { message(title, text, false); }

void WarningPopup(const QString &title, const QString &text) { message(title, text, true); }

int ConfirmPopup(const QString &title, const QString &text) { return confirm(title, text, false); }

int ConfirmPopupDefaultNo(const QString &title, const QString &text)
{
    return confirm(title, text, true);
}

// Returns 0 for OK and -1 for cancel, or the handler's result. out is written only on 0, and the
// text is cut to maxLength characters.
int PromptPopup(const QString &title, const QString &prompt, QString *out, int maxLength,
                bool masked, const QString &refusedText, const QString &allowed)
{
    ui::PopupAnswer a;
    if (g_popupHandler) {
        ui::PopupRequest r{ui::PopupKind::Prompt, title, prompt};
        r.maxLength = maxLength;
        r.masked = masked;
        r.refusedText = refusedText;
        r.allowed = allowed;
        a = g_popupHandler(r);
    } else {
        a = runPrompt(title, prompt, maxLength, masked, refusedText, allowed);
    }
    if (a.result == 0 && out)
        *out = a.text.left(maxLength);
    a.text.fill(QLatin1Char('0')); // the answer may be a password
    return a.result;
}

// Returns 0 when nothing was chosen, 1 when the chosen path exists, and 2 when it does not yet
// exist (a name typed for saving). path is written only when the result is non-zero.
int FileSelectPopupEx(const QString &directory, const QString &fileSpec, const QString &filters,
                      const QString &title, bool save, QString *path)
{
    QString chosen;
    if (g_popupHandler) {
        ui::PopupRequest r{ui::PopupKind::FileSelect, title, {}, fileSpec, save};
        chosen = g_popupHandler(r).text;
    } else {
        // Qt separates filters with ";;", and fileSpec comes first so it is the one selected at
        // the start. For example, "*.csv" and "All files (*)" give "*.csv;;All files (*)".
        const QString filter = fileSpec + ";;" + filters;
        QFileDialog d(QApplication::activeWindow(), title, directory, filter);
        d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!g_buttonTexts.cancel.isEmpty())
            d.setLabelText(QFileDialog::Reject, g_buttonTexts.cancel);
        // The text after the last dot becomes the default suffix: "*.csv" gives "csv", so a typed
        // "data" is saved as "data.csv". "*.*" gives "*" and is skipped. A spec without a dot
        // yields the whole spec.
        const QString ext = fileSpec.section('.', -1);
        if (!ext.isEmpty() && !ext.contains('*'))
            d.setDefaultSuffix(ext);
        // selectedFiles can be empty even when the dialog is accepted. Only the first file is
        // used.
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

// Refused input (from the validator or the length limit) frames the field in red and shows the
// text on the line. The next accepted edit clears both. The properties "refused" and "refusalLine"
// on the field let one line serve several fields.
void showRefusals(QLineEdit *field, QLabel *line, const QString &text)
{
    if (!field || !line)
        return;
    line->setText(QString());
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: #a93226;"));
    line->setMinimumHeight(line->fontMetrics().lineSpacing());
    field->setProperty("refused", false);
    field->setProperty("refusalLine", QVariant::fromValue<QObject *>(line));
    // The text the field held when it refused: a paste cut at the maximum length is refused
    // and then taken in part, and that edit must leave the message standing.
    auto atRefusal = std::make_shared<QString>();
    // The label may be destroyed before the field, so the lambdas check this guard before using
    // it.
    const QPointer<QLabel> shown(line);
    // Using field as the context object drops the connection when the field is destroyed.
    QObject::connect(field, &QLineEdit::inputRejected, field, [field, shown, text, atRefusal] {
        atRefusal->fill(QLatin1Char('0'));
        *atRefusal = field->text();
        field->setProperty("refused", true);
        field->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid #c0392b; }"));
        if (shown) {
            shown->setText(text);
            // Tall enough for the whole text at its width: the window grows if it must.
            shown->setMinimumHeight(qMax(shown->minimumHeight(),
                                         shown->heightForWidth(qMax(shown->width(), 1))));
        }
    });
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [field, shown, atRefusal](const QString &now) {
        // An edit whose text equals the text recorded at the refusal is the partial acceptance of
        // the refused input, so the message stays. The record is cleared in either case, so only
        // one edit is excused. A null record means there was no refusal.
        const bool sameEdit = !atRefusal->isNull() && now == *atRefusal;
        atRefusal->fill(QLatin1Char('0'));
        *atRefusal = QString();
        if (sameEdit)
            return;
        // The line may serve several fields: an edit taken in any of them clears the line
        // and every frame that went with it.
        for (QLineEdit *f : field->window()->findChildren<QLineEdit *>()) {
            // Only fields tied to this same line and now refused are reset. Other fields' frames
            // stay.
            if (f->property("refusalLine").value<QObject *>() != shown.data()
                || !f->property("refused").toBool())
                continue;
            f->setProperty("refused", false);
            f->setStyleSheet(QString());
        }
        if (shown)
            shown->setText(QString());
    });
}

// With no handler it returns a default PopupAnswer and shows nothing.
PopupAnswer notifyPanelPopup(int panelHandle, const QString &title, const QString &text)
{
    if (!g_popupHandler)
        return {};
    PopupRequest r{PopupKind::Panel, title, text};
    r.panel = panelHandle;
    return g_popupHandler(r);
}

} // namespace ui
