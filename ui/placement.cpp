// Where windows go: a window opens whole on the screen it opens on, a window shown again
// returns where it was left, and a window that grows stays on its screen. Each window's place
// and size are kept in the settings store under its name (the main window's "Main", a
// screen's its panel's), so a screen loaded again, in this run or the next, opens where it
// was left.
//
// A window manager places every window mapped without a position of its own, and does so
// again each time a hidden window is shown: left to it, the main window came back at the
// place it was first given after every screen. So every panel shown here carries an explicit
// position (QWidget::move), which window managers respect.
#include "ui/runtime.h"

#include "ui/runtime_internal.h"
#include "platform/store.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <algorithm>

namespace {

constexpr const char *kShownProperty = "tvkShown";
constexpr const char *kPlaceProperty = "tvkPlaceName";
constexpr const char *kStoreGroup = "Windows";

// The last place a window was shown at: a window opened next appears over it (a screen where
// the main window was, the main window where the screen was).
QRect g_lastFrame;

// The frame around a window: the real one once the window manager has framed it, else room
// for a title bar and thin borders.
QMargins frameMargins(const QWidget *w)
{
    const QRect f = w->frameGeometry(), g = w->geometry();
    if (f != g)
        return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                f.bottom() - g.bottom()};
    return {ui::kFrameBorder, ui::kTitleBarHeight, ui::kFrameBorder, ui::kFrameBorder};
}

QScreen *screenAt(const QPoint &p)
{
    if (QScreen *s = QGuiApplication::screenAt(p))
        return s;
    return QGuiApplication::primaryScreen();
}

// The top-left corner (of the frame) that puts a frame of this size inside the area: as
// near to `want` as it can, its title bar on the screen when it is larger than the area.
QPoint inside(const QRect &area, const QSize &frame, QPoint want)
{
    want.setX(std::max(area.left(), std::min(want.x(), area.right() + 1 - frame.width())));
    want.setY(std::max(area.top(), std::min(want.y(), area.bottom() + 1 - frame.height())));
    return want;
}

// The size a window is shown at: its own, no larger than the area leaves room for (and no
// smaller than its layout needs).
QSize fittedSize(QWidget *w, const QRect &area, const QMargins &m)
{
    QSize s = w->testAttribute(Qt::WA_Resized) ? w->size()
                                                : w->sizeHint().expandedTo(w->minimumSizeHint());
    s = s.boundedTo(area.size().shrunkBy(m)).expandedTo(w->minimumSizeHint());
    return s.expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
}

// A remembered place "x,y,width,height" (frame corner, window size) that still lies on a
// present screen with its title bar; anything else is ignored.
bool rememberedPlace(const QString &name, QRect *out)
{
    QString text;
    if (!store::readString(kStoreGroup, name, &text))
        return false;
    const QStringList parts = text.split(',');
    if (parts.size() != 4)
        return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || v[i] < -100000 || v[i] > 100000)
            return false;
    }
    if (v[2] <= 0 || v[3] <= 0)
        return false;
    // The title bar's middle must be on a screen, or the user could not reach the window.
    const QPoint grip(v[0] + std::min(v[2], 200) / 2, v[1] + ui::kTitleBarHeight / 2);
    if (!QGuiApplication::screenAt(grip))
        return false;
    *out = QRect(v[0], v[1], v[2], v[3]);
    return true;
}

bool savePlaceOf(QWidget *w)
{
    const QString name = w->property(kPlaceProperty).toString();
    if (name.isEmpty() || !w->property(kShownProperty).toBool())
        return false;
    const QRect g(w->pos(), w->size());
    return store::writeString(kStoreGroup, name, QString("%1,%2,%3,%4")
                                                     .arg(g.x()).arg(g.y())
                                                     .arg(g.width()).arg(g.height()));
}

} // namespace

namespace ui::detail {

void placeForShow(QWidget *w)
{
    if (!w->isWindow() || w->isVisible())
        return;
    // Its size from its texts and style as they will be shown.
    w->ensurePolished();
    if (QLayout *l = w->layout())
        l->activate();
    const QMargins m = frameMargins(w);
    QPoint corner;
    QSize size;
    const QString name = w->property(kPlaceProperty).toString();
    QRect remembered;
    if (w->property(kShownProperty).toBool()) {
        // Shown before: where it was left.
        corner = w->pos();
        size = w->size();
    } else if (!name.isEmpty() && rememberedPlace(name, &remembered)) {
        // Where it was left, in this run or an earlier one; never smaller than its texts need
        // now (they may be in another language than when it was left).
        corner = remembered.topLeft();
        size = remembered.size().expandedTo(w->sizeHint());
    } else if (w->testAttribute(Qt::WA_Moved)) {
        // Placed by its caller.
        corner = w->pos();
        size = w->size();
    } else {
        // First shown: over the window shown last, else in the middle of the main screen.
        size = w->testAttribute(Qt::WA_Resized) ? w->size()
                                                : w->sizeHint().expandedTo(w->minimumSizeHint());
        const QRect over = g_lastFrame.isValid() ? g_lastFrame
                                                 : screenAt({})->availableGeometry();
        corner = over.center() - QPoint((size.width() + m.left() + m.right()) / 2,
                                        (size.height() + m.top() + m.bottom()) / 2);
    }
    QScreen *screen = screenAt(corner + QPoint(size.width() / 2, m.top() / 2));
    const QRect area = screen->availableGeometry();
    w->resize(size);
    size = fittedSize(w, area, m);
    w->resize(size);
    w->move(inside(area, size.grownBy(m), corner));
    w->setProperty(kShownProperty, true);
}

void noteShown(QWidget *w)
{
    if (w->isWindow())
        g_lastFrame = w->frameGeometry();
}

void noteHidden(QWidget *w)
{
    if (!w->isWindow())
        return;
    g_lastFrame = w->frameGeometry();
    savePlaceOf(w);
}

void keepOnScreen(QWidget *w)
{
    if (!w->isWindow() || !w->isVisible())
        return;
    const QMargins m = frameMargins(w);
    const QRect frame(w->pos(), w->size().grownBy(m));
    const QRect area = screenAt(frame.topLeft() + QPoint(frame.width() / 2, m.top() / 2))
                           ->availableGeometry();
    const QPoint corner = inside(area, frame.size(), frame.topLeft());
    if (corner != frame.topLeft())
        w->move(corner);
}

void forgetPlaces() { g_lastFrame = {}; }

} // namespace ui::detail

namespace ui {

void rememberPlace(int panel, const QString &name)
{
    if (QWidget *w = detail::panel(panel))
        w->setProperty(kPlaceProperty, name);
}

bool savePlace(int panel)
{
    QWidget *w = detail::panel(panel);
    return w && savePlaceOf(w);
}

} // namespace ui
