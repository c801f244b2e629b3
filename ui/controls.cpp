// The controls of a panel: values and attributes, lists, graphs, timers, controls built at
// run time, callbacks bound by name, menus, the ids a screen asked for that its panel does
// not hold, and the program's folder (where picture controls find their files).
#include "ui/runtime.h"

#include "platform/file_io.h"
#include "ui/number_field.h"
#include "ui/runtime_internal.h"
#include "ui/widgets.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLCDNumber>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>
#include <map>

using namespace ui::detail;

namespace {

// Control callbacks keyed by name; a name comes either from a layout's "callback" property or from
// the "@direct:" name InstallCtrlCallback builds. dispatch looks the name up on every event, so
// re-registering a name takes effect for controls bound earlier.
std::map<QByteArray, CtrlCallback> g_callbacks;
// Menu callbacks, looked up when an action fires rather than when bindMenus connects it, so a
// callback registered after binding still runs.
std::map<QByteArray, MenuCallback> g_menuCallbacks;
// Nothing in the shown code erases an entry, so a pointer returned by intern stays valid for later
// lookups.
std::map<QString, QByteArray> g_ids; // interned control ids, stable for the whole run
// Tags of the form "resource:id" for ids a screen asked for that its panel did not hold; read
// through missingControls and emptied by clearMissingControls.
QStringList g_missing;

// The first call for a name stores its UTF-8 copy; every later call with an equal name returns
// that same pointer. Callbacks can therefore receive a CtrlId that outlives the QString it came
// from.
CtrlId intern(const QString &name)
{
    auto it = g_ids.find(name);
    if (it == g_ids.end())
        it = g_ids.emplace(name, name.toUtf8()).first;
    return it->second.constData();
}

// The panel handle that owns a widget: its nearest enclosing registered panel.
int owningPanel(QWidget *w)
{
    // Starts at w itself, so a panel passed in is its own owner. Example: a button inside a group
    // box on panel 3 reaches the group box (no handle) and then panel 3, and returns 3.
    for (QWidget *p = w; p; p = p->parentWidget())
        if (int h = handleOf(p))
            return h;
    return 0;
}

// The label that captions a control: the one naming it as its buddy, else one called
// <id>_LABEL (controls with a caption or text of their own show that instead).
QLabel *captionLabel(QWidget *w)
{
    // Searches the whole top-level window, not only the control's panel. A buddy match wins over
    // the "_LABEL" name, and null results when neither exists.
    QWidget *top = w->window();
    for (QLabel *l : top->findChildren<QLabel *>())
        if (l->buddy() == w)
            return l;
    return top->findChild<QLabel *>(w->objectName() + "_LABEL");
}

// Only ever grows the range, never shrinks it. Example: range 0..100 and v = 150 raise the maximum
// to 150 and leave the minimum alone.
void widenRange(QSpinBox *s, int v)
{
    if (v < s->minimum())
        s->setMinimum(v);
    if (v > s->maximum())
        s->setMaximum(v);
}

void widenRange(QDoubleSpinBox *s, double v)
{
    if (v < s->minimum())
        s->setMinimum(v);
    if (v > s->maximum())
        s->setMaximum(v);
}

// Uses 'g' with 7 significant digits, so 3.14159265 becomes "3.141593" and 1234567.8 becomes
// "1234568". Integers and strings go through QVariant::toString unchanged.
QString numberText(const QVariant &v)
{
    // With the chosen language's decimal separator, as every number the screens show.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QLocale().toString(v.toDouble(), 'g', 7);
    return v.toString();
}

} // namespace

namespace ui::detail {

// Returns quietly when the control names no callback or the name has no registered function. This
// is how timers and controls without a callback stay silent.
void dispatch(QWidget *w, int event)
{
    const QByteArray name = w->property("callback").toByteArray();
    auto it = g_callbacks.find(name);
    if (name.isEmpty() || it == g_callbacks.end())
        return;
    // Undoes the pointer-to-integer conversion made when InstallCtrlCallback stored the data as a
    // qulonglong.
    void *data = reinterpret_cast<void *>(w->property("callbackData").toULongLong());
    // The callback gets the owning panel's handle and the control's interned name; the last two
    // arguments are always 0 here.
    it->second(owningPanel(w), intern(w->objectName()), event, data, 0, 0);
}

void bindControl(QWidget *w)
{
    // Timers are handled first and return, so a timer gets its tick connection even without a
    // callback name and never gets the commit connections below.
    if (auto *t = qobject_cast<TvkTimer *>(w)) {
        QObject::connect(t, &TvkTimer::tick, t, [t] {
            QPointer<TvkTimer> guard(t);
            // The tick runs through runTick with a dispatch of EVENT_TIMER_TICK as the work to do.
            runTick(t, [t] { dispatch(t, EVENT_TIMER_TICK); });
        });
        return;
    }
    // Each control kind below commits on a finished action rather than on every change. A ring
    // commits on activated (a user's choice), spin boxes and line edits on editingFinished (not
    // per keystroke), and lists on item activation (not on mere selection). The checkable test
    // must come before the plain-button case.
    if (w->property("callback").toByteArray().isEmpty())
        return;
    // A two-state control commits whenever its state changes, however that came about: a
    // click, the space bar, a screen reader's toggle action or a test setting it (the
    // runtime's own SetCtrlVal does not commit). A command button commits when pressed.
    if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->isCheckable())
        QObject::connect(b, &QAbstractButton::toggled, b, [b] { dispatch(b, EVENT_COMMIT); });
    else if (b)
        QObject::connect(b, &QAbstractButton::clicked, b, [b] { dispatch(b, EVENT_COMMIT); });
    else if (auto *c = qobject_cast<QComboBox *>(w))
        QObject::connect(c, &QComboBox::activated, c, [c] { dispatch(c, EVENT_COMMIT); });
    else if (auto *s = qobject_cast<QSpinBox *>(w))
        QObject::connect(s, &QSpinBox::editingFinished, s, [s] { dispatch(s, EVENT_COMMIT); });
    else if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
        QObject::connect(d, &QDoubleSpinBox::editingFinished, d,
                         [d] { dispatch(d, EVENT_COMMIT); });
    else if (auto *l = qobject_cast<QLineEdit *>(w))
        QObject::connect(l, &QLineEdit::editingFinished, l, [l] { dispatch(l, EVENT_COMMIT); });
    else if (auto *lw = qobject_cast<QListWidget *>(w))
        QObject::connect(lw, &QListWidget::itemActivated, lw,
                         [lw] { dispatch(lw, EVENT_COMMIT); });
}

// Only actions carrying a callback name are connected. The panel handle is passed both as the
// first argument and as the last one, with a null third argument.
void bindMenus(QWidget *top, int handle)
{
    for (QAction *a : top->findChildren<QAction *>()) {
        const QByteArray name = a->property("callback").toByteArray();
        if (name.isEmpty())
            continue;
        QObject::connect(a, &QAction::triggered, a, [a, name, handle] {
            auto it = g_menuCallbacks.find(name);
            if (it != g_menuCallbacks.end())
                it->second(handle, intern(a->objectName()), nullptr, handle);
        });
    }
}

// An id equal to the panel's own object name returns the panel itself. A null panel or null id
// yields nullptr without recording anything. findChild searches nested widgets too.
QWidget *ctrl(int h, CtrlId id)
{
    QWidget *p = panel(h);
    if (!p || !id)
        return nullptr;
    if (p->objectName() == QLatin1String(id))
        return p;
    QWidget *w = p->findChild<QWidget *>(QString::fromUtf8(id));
    if (!w) {
        // Example: a layout resource 5 lacking "SPEED" records "5:SPEED"; the contains check keeps
        // each tag listed once.
        const QString tag = QString::number(g_panels[h].resource) + ':' + id;
        if (!g_missing.contains(tag))
            g_missing.append(tag);
    }
    return w;
}

} // namespace ui::detail

bool PanelExists(int h) { return panel(h) != nullptr; }
QWidget *PanelWidget(int h) { return panel(h); }

// ---- Controls ---------------------------------------------------------------------------

QWidget *CtrlWidget(int h, CtrlId id) { return ctrl(h, id); }

// Returns -1 when the control is missing or of a kind not handled below, 0 otherwise. The first
// cast that succeeds decides which setter runs, so the order of the checks matters.
int SetCtrlVal(int h, CtrlId id, const QVariant &v)
{
    QWidget *w = ctrl(h, id);
    if (!w)
        return -1;
    // Blocks the widget's signals for the whole call, so toggled, activated and similar signals
    // from these changes reach none of the connections bindControl made.
    const QSignalBlocker block(w);
    if (auto *g = qobject_cast<TvkGauge *>(w))
        g->setValue(v.toDouble());
    else if (auto *l = qobject_cast<TvkLed *>(w))
        l->setOn(v.toDouble() != 0);
    else if (auto *p = qobject_cast<TvkPicture *>(w))
        p->setOn(v.toDouble() != 0);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setChecked(v.toDouble() != 0);
    else if (auto *s = qobject_cast<QSpinBox *>(w)) {
        // A value outside the control's range widens it: the device's value is shown as
        // it is, never clamped to something it is not.
        const int n = int(std::trunc(v.toDouble()));
        // Example: range 0..10 and v = 12.7 truncate to 12, raise the maximum to 12, and show 12.
        // A v of -3.9 becomes -3.
        widenRange(s, n);
        s->setValue(n);
    } else if (auto *d = qobject_cast<QDoubleSpinBox *>(w)) {
        // The range is widened with the unrounded value; the spin box may still round what it
        // shows to its number of decimals.
        widenRange(d, v.toDouble());
        d->setValue(v.toDouble());
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        const int n = int(std::trunc(v.toDouble()));
        int idx = c->findData(n);
        for (int i = c->count() - 1; i >= 0; --i) // drop an earlier stand-in item
            if (c->itemData(i, Qt::UserRole + 1).toBool() && i != idx)
                c->removeItem(i);
        idx = c->findData(n);
        if (idx < 0) {
            // A value the ring does not list: show the number itself rather than a wrong item.
            c->addItem(QString::number(n), n);
            idx = c->count() - 1;
            c->setItemData(idx, true, Qt::UserRole + 1);
        }
        c->setCurrentIndex(idx);
    } else if (auto *lw = qobject_cast<QListWidget *>(w)) {
        // Matches on the int in Qt::UserRole. With several matches the last one stays current;
        // with none the selection is unchanged, and 0 is still returned.
        for (int i = 0; i < lw->count(); ++i)
            if (lw->item(i)->data(Qt::UserRole).toInt() == v.toInt())
                lw->setCurrentRow(i);
    } else if (auto *n = qobject_cast<TvkNumber *>(w))
        n->setValue(v.toDouble());
    else if (auto *le = qobject_cast<QLineEdit *>(w))
        le->setText(numberText(v));
    else if (auto *lcd = qobject_cast<QLCDNumber *>(w))
        lcd->display(v.toDouble());
    else if (auto *lab = qobject_cast<QLabel *>(w))
        lab->setText(numberText(v));
    else
        return -1;
    return 0;
}

// An invalid QVariant comes back for a missing control, an unhandled kind, an empty ring or list,
// or a number field whose text is not a number. Two-state controls and timers report 0 or 1 as an
// int.
QVariant GetCtrlVal(int h, CtrlId id)
{
    QWidget *w = ctrl(h, id);
    if (!w)
        return {};
    if (auto *g = qobject_cast<TvkGauge *>(w))
        return g->value();
    if (auto *l = qobject_cast<TvkLed *>(w))
        return int(l->isOn());
    if (auto *p = qobject_cast<TvkPicture *>(w))
        return int(p->isOn());
    if (auto *t = qobject_cast<TvkTimer *>(w))
        return int(t->isActive());
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return int(b->isChecked());
    if (auto *s = qobject_cast<QSpinBox *>(w))
        return s->value();
    if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
        return d->value();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentIndex() < 0 ? QVariant() : c->currentData();
    if (auto *lw = qobject_cast<QListWidget *>(w))
        return lw->currentItem() ? lw->currentItem()->data(Qt::UserRole) : QVariant();
    if (auto *n = qobject_cast<TvkNumber *>(w)) {
        const std::optional<double> v = n->value();
        return v ? QVariant(*v) : QVariant(); // nothing when the text is not a number
    }
    if (auto *le = qobject_cast<QLineEdit *>(w))
        return le->text();
    if (auto *lcd = qobject_cast<QLCDNumber *>(w))
        return lcd->value();
    if (auto *lab = qobject_cast<QLabel *>(w))
        return lab->text();
    return {};
}

namespace {

// A layout gives a control with a minimum width from its layout file exactly that width,
// whatever its text needs; a caption longer than the designer's (another language) would
// be cut at both ends. The layout's minimum stays the floor and the text may raise it.
void fitMinimumWidth(QWidget *w)
{
    // The first call records the layout's minimum in a property, so later captions are measured
    // against the design value, not against a width an earlier caption raised.
    QVariant design = w->property("designMinWidth");
    if (!design.isValid()) {
        design = w->minimumWidth();
        w->setProperty("designMinWidth", design);
    }
    // A design minimum of 0 means the layout set none, and the widget is left alone. Example:
    // design 80 with a text hint of 120 gives 120; a later shorter text with hint 60 goes back to
    // 80.
    if (design.toInt() > 0)
        w->setMinimumWidth(std::max(design.toInt(), w->sizeHint().width()));
}

} // namespace

// Returns -1 for a missing control, an unknown attribute, or an attribute the control's kind does
// not take, and 0 otherwise.
int SetCtrlAttribute(int h, CtrlId id, UiAttr attr, const QVariant &v)
{
    QWidget *w = ctrl(h, id);
    if (!w)
        return -1;
    switch (attr) {
    case ATTR_LABEL_TEXT:
        // Priority: a declared "caption" property, then button text, group box title, the
        // control's caption label, and last a label's own text. A text message that has a caption
        // label of its own gets that label changed instead.
        if (w->metaObject()->indexOfProperty("caption") >= 0)
            w->setProperty("caption", v.toString());
        else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            b->setText(v.toString());
            fitMinimumWidth(b);
        } else if (auto *g = qobject_cast<QGroupBox *>(w))
            g->setTitle(v.toString());
        else if (QLabel *l = captionLabel(w))
            l->setText(v.toString());
        else if (auto *lab = qobject_cast<QLabel *>(w))
            lab->setText(v.toString());
        else
            return -1;
        // Reached only after one of the branches above changed a caption.
        captionsChanged(w);
        break;
    // Dimmed is the inverse of enabled; the caption label follows the control.
    case ATTR_DIMMED:
        w->setEnabled(!v.toBool());
        if (QLabel *l = captionLabel(w))
            l->setEnabled(!v.toBool());
        break;
    // The caption label is shown or hidden together with its control.
    case ATTR_VISIBLE:
        w->setVisible(v.toBool());
        if (QLabel *l = captionLabel(w))
            l->setVisible(v.toBool());
        break;
    // Only timers take this attribute; for them it starts or stops the timer.
    case ATTR_ENABLED:
        if (auto *t = qobject_cast<TvkTimer *>(w))
            t->setActive(v.toBool());
        else
            return -1;
        break;
    // The value is passed to the timer as a double; its unit is whatever TvkTimer::setInterval
    // uses.
    case ATTR_INTERVAL:
        if (auto *t = qobject_cast<TvkTimer *>(w))
            t->setInterval(v.toDouble());
        else
            return -1;
        break;
    case ATTR_MIN_VALUE:
    // On Qt spin boxes, a new bound that crosses the other bound moves it too, and the current
    // value is clamped into the new range. Example: value 50 in 0..100 with the maximum set to 20
    // becomes 20.
    case ATTR_MAX_VALUE: {
        const bool isMin = attr == ATTR_MIN_VALUE;
        if (auto *g = qobject_cast<TvkGauge *>(w))
            isMin ? g->setMinimum(v.toDouble()) : g->setMaximum(v.toDouble());
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            isMin ? s->setMinimum(v.toInt()) : s->setMaximum(v.toInt());
        else if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
            isMin ? d->setMinimum(v.toDouble()) : d->setMaximum(v.toDouble());
        else
            return -1;
        break;
    }
    case ATTR_IMAGE_FILE:
        if (auto *p = qobject_cast<TvkPicture *>(w))
            p->setImageFile(v.toString());
        else
            return -1;
        break;
    case ATTR_ON_TEXT:
    case ATTR_OFF_TEXT:
        if (auto *s = qobject_cast<TvkSwitch *>(w))
            attr == ATTR_ON_TEXT ? s->setOnText(v.toString()) : s->setOffText(v.toString());
        else
            return -1;
        break;
    // The value is a QRgb without alpha, e.g. 0xFF0000 for red. Both WindowText (labels) and Text
    // (editable fields) are set, so either kind of control changes colour.
    case ATTR_TEXT_COLOR: {
        QPalette pal = w->palette();
        pal.setColor(QPalette::WindowText, QColor::fromRgb(QRgb(v.toUInt())));
        pal.setColor(QPalette::Text, QColor::fromRgb(QRgb(v.toUInt())));
        w->setPalette(pal);
        break;
    }
    // Acts only on LEDs, where it sets the lit colour; other kinds are left unchanged and 0 is
    // still returned.
    case ATTR_FRAME_COLOR:
        if (auto *l = qobject_cast<TvkLed *>(w))
            l->setOnColor(QColor::fromRgb(QRgb(v.toUInt())));
        break;
    // A fixed width sets both minimum and maximum, so a layout can no longer resize the control
    // afterwards.
    case ATTR_WIDTH: w->setFixedWidth(v.toInt()); break;
    case ATTR_HEIGHT: w->setFixedHeight(v.toInt()); break;
    // Coordinates are relative to the control's parent widget.
    case ATTR_TOP: w->move(w->x(), v.toInt()); break;
    case ATTR_LEFT: w->move(v.toInt(), w->y()); break;
    // dispatch reads this back with toULongLong, so only values convertible to an integer reach a
    // callback as data.
    case ATTR_CALLBACK_DATA: w->setProperty("callbackData", v); break;
    default: return -1;
    }
    return 0;
}

// Mirrors SetCtrlAttribute; unsupported attributes and kinds give an invalid QVariant rather than
// -1.
QVariant GetCtrlAttribute(int h, CtrlId id, UiAttr attr)
{
    QWidget *w = ctrl(h, id);
    if (!w)
        return {};
    switch (attr) {
    case ATTR_LABEL_TEXT:
        if (w->metaObject()->indexOfProperty("caption") >= 0)
            return w->property("caption");
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            return ui::shownText(b, b->text());
        if (auto *g = qobject_cast<QGroupBox *>(w))
            return g->title();
        if (QLabel *l = captionLabel(w))
            return l->text();
        if (auto *lab = qobject_cast<QLabel *>(w))
            return lab->text();
        return {};
    // isEnabled is also false when a parent is disabled, so a control on a dimmed panel reports
    // dimmed.
    case ATTR_DIMMED: return !w->isEnabled();
    // isHidden is true only when the control itself was hidden, so a control inside a hidden panel
    // still reports visible.
    case ATTR_VISIBLE: return !w->isHidden();
    case ATTR_ENABLED:
        if (auto *t = qobject_cast<TvkTimer *>(w))
            return t->isActive();
        return {};
    case ATTR_INTERVAL:
        if (auto *t = qobject_cast<TvkTimer *>(w))
            return t->interval();
        return {};
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE: {
        const bool isMin = attr == ATTR_MIN_VALUE;
        if (auto *g = qobject_cast<TvkGauge *>(w))
            return isMin ? g->minimum() : g->maximum();
        if (auto *s = qobject_cast<QSpinBox *>(w))
            return isMin ? s->minimum() : s->maximum();
        if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
            return isMin ? d->minimum() : d->maximum();
        return {};
    }
    case ATTR_IMAGE_FILE:
        if (auto *p = qobject_cast<TvkPicture *>(w))
            return p->imageFile();
        return {};
    case ATTR_ON_TEXT:
        if (auto *s = qobject_cast<TvkSwitch *>(w))
            return s->onText();
        return {};
    case ATTR_OFF_TEXT:
        if (auto *s = qobject_cast<TvkSwitch *>(w))
            return s->offText();
        return {};
    case ATTR_WIDTH: return w->width();
    case ATTR_HEIGHT: return w->height();
    case ATTR_TOP: return w->y();
    case ATTR_LEFT: return w->x();
    case ATTR_CALLBACK_DATA: return w->property("callbackData");
    default: return {};
    }
}

// -1 covers both a missing control and one that is not a timer.
int ResetTimer(int h, CtrlId id)
{
    auto *t = qobject_cast<TvkTimer *>(ctrl(h, id));
    if (!t)
        return -1;
    t->reset();
    return 0;
}

// A negative index appends. A missing control makes qobject_cast fail, so -1 is returned.
int InsertListItem(int h, CtrlId id, int index, const QString &text, int value)
{
    QWidget *w = ctrl(h, id);
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        c->insertItem(index < 0 ? c->count() : index, text, value);
        return 0;
    }
    if (auto *l = qobject_cast<QListWidget *>(w)) {
        auto *item = new QListWidgetItem(text);
        item->setData(Qt::UserRole, value);
        l->insertItem(index < 0 ? l->count() : index, item);
        // The first item put into a list with nothing selected becomes current, so GetCtrlVal has
        // a value to return.
        if (l->currentRow() < 0)
            l->setCurrentRow(0);
        return 0;
    }
    return -1;
}

int ClearListCtrl(int h, CtrlId id)
{
    QWidget *w = ctrl(h, id);
    if (auto *c = qobject_cast<QComboBox *>(w))
        c->clear();
    else if (auto *l = qobject_cast<QListWidget *>(w))
        l->clear();
    else
        return -1;
    return 0;
}

int PlotXY(int h, CtrlId id, const float *x, const float *y, int count, int color)
{
    auto *g = qobject_cast<TvkGraph *>(ctrl(h, id));
    if (!g)
        return -1;
    // The colour is taken as a QRgb; the graph's own plot result is returned unchanged.
    return g->plot(x, y, count, QColor::fromRgb(QRgb(color)));
}

// The plot argument is ignored; the whole graph is cleared.
int DeleteGraphPlot(int h, CtrlId id, int)
{
    auto *g = qobject_cast<TvkGraph *>(ctrl(h, id));
    if (!g)
        return -1;
    g->clear();
    return 0;
}

// The new control is parented to the panel and named by id, so ctrl finds it. It has no callback
// until InstallCtrlCallback is called. 0 is returned, not a handle.
int NewCtrl(int h, CtrlKind kind, CtrlId id, const QString &label, int top, int left)
{
    QWidget *p = panel(h);
    if (!p)
        return -1;
    QWidget *w = nullptr;
    switch (kind) {
    case CTRL_COMMAND_BUTTON: w = new QPushButton(label, p); break;
    case CTRL_TEXT_MSG: {
        auto *l = new QLabel(label, p);
        // A text message is sized to its text here; the other kinds take their size hint below.
        l->adjustSize();
        w = l;
        break;
    }
    case CTRL_RING: w = new QComboBox(p); break;
    case CTRL_LIST: w = new QListWidget(p); break;
    case CTRL_NUMERIC: w = new QSpinBox(p); break;
    case CTRL_STRING: w = new QLineEdit(p); break;
    }
    w->setObjectName(QString::fromUtf8(id));
    w->move(left, top);
    if (kind != CTRL_TEXT_MSG)
        w->resize(w->sizeHint());
    // Needed because a child created after its parent is shown stays hidden until shown.
    w->show();
    return 0;
}

int InstallCtrlCallback(int h, CtrlId id, CtrlCallback cb, void *data)
{
    QWidget *w = ctrl(h, id);
    if (!w)
        return -1;
    // Given by address, not by a name from a layout (run-time panels have none): it goes
    // into the table of callbacks under a name made from the address, which the control
    // then names.
    const QByteArray name = QByteArray("@direct:") + QByteArray::number(quintptr(cb));
    // The same function always yields the same name, so controls sharing a function share one
    // entry, while each keeps its own data in its property.
    g_callbacks[name] = cb;
    w->setProperty("callback", name);
    w->setProperty("callbackData", qulonglong(reinterpret_cast<quintptr>(data)));
    bindControl(w);
    return 0;
}

// ---- Menus ------------------------------------------------------------------------------

int GetPanelMenuBar(int h)
{
    // The panel's own handle serves as the menu bar's id, or 0 when the panel has no menu bar;
    // SetMenuBarAttribute then treats that id as a panel handle.
    QWidget *w = panel(h);
    return (w && w->findChild<QMenuBar *>()) ? h : 0;
}

int SetMenuBarAttribute(int bar, CtrlId item, UiAttr attr, const QVariant &v)
{
    QWidget *w = panel(bar);
    // Only ATTR_ITEM_NAME is handled; any other attribute returns -1.
    if (!w || attr != ATTR_ITEM_NAME)
        return -1;
    const QString name = QString::fromUtf8(item);
    // Menus are searched before actions, so a menu and an action with the same name resolve to the
    // menu.
    if (auto *m = w->findChild<QMenu *>(name)) {
        m->setTitle(v.toString());
        captionsChanged(w);
        return 0;
    }
    if (auto *a = w->findChild<QAction *>(name)) {
        a->setText(v.toString());
        captionsChanged(w);
        return 0;
    }
    // Records the item with the same "resource:id" tag form that ctrl uses.
    g_missing.append(QString::number(g_panels[bar].resource) + ':' + name);
    return -1;
}

QVariant GetMenuBarAttribute(int bar, CtrlId item, UiAttr attr)
{
    QWidget *w = panel(bar);
    if (!w || attr != ATTR_ITEM_NAME)
        return {};
    const QString name = QString::fromUtf8(item);
    // An item that is neither a menu nor an action gives an invalid QVariant.
    if (auto *m = w->findChild<QMenu *>(name))
        return ui::shownText(m, m->title());
    if (auto *a = w->findChild<QAction *>(name))
        return ui::shownText(a, a->text());
    return {};
}

// ---- The program's folder ---------------------------------------------------------------

namespace {
// Empty until setProjectDir is called.
QString g_projectDir;
}

QString GetProjectDir()
{
    // While no folder is set, or an empty one was set, the shipped-files folder from fileio is
    // used.
    if (!g_projectDir.isEmpty())
        return g_projectDir;
    return fileio::shippedFilesDir();
}

namespace ui {

void setProjectDir(const QString &dir) { g_projectDir = dir; }

// Replaces any earlier callback with the same name; controls already bound pick up the new one at
// their next event.
void registerCallback(const char *name, CtrlCallback cb) { g_callbacks[name] = cb; }
void registerMenuCallback(const char *name, MenuCallback cb) { g_menuCallbacks[name] = cb; }

// Returns a copy, so clearing afterwards does not affect a list already returned.
QStringList missingControls() { return g_missing; }
void clearMissingControls() { g_missing.clear(); }

} // namespace ui
