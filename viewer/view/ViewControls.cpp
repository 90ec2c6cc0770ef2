/*
 * Builds and places the page view's own controls: two flat-painted scroll bars, a bottom row
 * (navigation buttons, page and zoom boxes, a zoom spin button, a second button group and a
 * download progress bar) and a main toolbar band above the page. The constructor creates all of
 * them hidden. It routes each button's command id to onCommand and each scroll-bar action to
 * onScroll as a view scroll code. Layout later sizes and shows the pieces for a client rectangle
 * and flags. SetBar loads the view's range and position into a bar and keeps that position as the
 * "viewPos" property, which the action handler uses to put the thumb back where the view says.
 * Every button's action carries its command id as data, and the lookup methods search for actions
 * by that id.
 */
#include "viewer/view/ViewControls.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolBar>
#include <QToolButton>
#include <QIcon>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <algorithm>

#include "platform/ui/StringTable.h"
#include "viewer/res/ToolbarImages.h"
#include "viewer/res/ViewCommandIds.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/res/ViewerStrings.h"

namespace {

// One table entry: the command id sent to onCommand and stored as the action's data, a short text
// label, and a tooltip used only when no string resource supplies one.
struct Button {
    unsigned id;
    const char* label;
    const char* tip;
};

// Drawn as small pictures in the bottom row by MakeBar; RowIcon has a picture for each of these
// ids.
const Button kNavigation[] = {
    {40002, "<", "Previous Page"}, {40001, ">", "Next Page"},       {40004, "|<", "First Page"},
    {40005, ">|", "Last Page"},    {40027, "<<", "Back in History"}, {40028, ">>", "Forward in Hostory"},
};
const Button kGroup2[] = {
    {112, "W", "Fit to Width"}, {113, "P", "Fit to Paper"}, {40006, "S", "Search..."},
    {57607, "Pr", "Print"},     {32780, "O", "Viewer Option"},
};
// The IDC_PAGE_BOX and IDC_ZOOM_BOX entries have empty labels because the constructor puts combo
// boxes at their places in the toolbar.
const Button kMain[] = {
    {57601, "Open", "File Open"},         {57604, "Save", "Save As"},
    {IDC_PAGE_BOX, "", "Page Number"},    {IDC_ZOOM_BOX, "", "Magnification"},  {40017, "View", "View Mode"},
    {40075, "Text", "Text Copy Mode"},    {40135, "Image", "Image Copy Mode"}, {40139, "Note", "Create Note"},
    {40138, "Layout", "LayoutBar"},       {40093, "Info", "Document Information"},
};

// Prefers the string resource mapped from the id, and falls back to the table's tip when the id
// maps to 0 or the load fails.
QString TipOf(const Button& b) {
    const UINT tip = ToolbarTipStringId(b.id);
    CString text;
    return tip && AfxLoadString(tip, text) ? QString::fromUtf8(text.c_str()) : QString::fromUtf8(b.tip);
}

// The main toolbar: picture buttons (the theme's or the viewer's own), the
// Text Select button with a drop-down arrow.
void FillBar(QToolBar* bar, const Button* buttons, int n, const std::function<void(unsigned)>& onCommand,
             bool skipOpen, const std::shared_ptr<ViewControls::DropDownNotify>& onDropDown) {
    bar->setIconSize(QSize(20, 18));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        // With skipOpen set, the entry whose id is 57601 (the table's Open entry) is left out
        // entirely, so MainToolbarButton finds no action for it.
        if (skipOpen && buttons[i].id == 57601) continue;
        QAction* a = bar->addAction(ToolbarIcon(buttons[i].id), QString::fromUtf8(buttons[i].label));
        a->setToolTip(TipOf(buttons[i]));
        const unsigned id = buttons[i].id;
        // MainToolbarButton, CommandActions and the combo-box placement in the constructor all
        // find buttons by this id.
        a->setData(id);
        QObject::connect(a, &QAction::triggered, bar, [onCommand, id] { onCommand(id); });
        // Only the entry with id 40075 (the table's Text entry) gets the drop-down arrow; every
        // other button is a plain action.
        if (id != 40075) continue;
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            MakeDropDownButton(b, [b, id, onDropDown] {
                // onDropDown is shared with ViewControls, so a callback set later by
                // SetDropDownOwner reaches buttons made now; while it is empty the arrow does
                // nothing.
                if (!*onDropDown) return;
                const QPoint topLeft = b->mapToGlobal(QPoint(0, 0));
                // The button's rectangle in global screen coordinates: a 24 x 22 button whose top
                // left is at (100, 50) gives {100, 50, 124, 72}.
                const RECT r{topLeft.x(), topLeft.y(), topLeft.x() + b->width(), topLeft.y() + b->height()};
                (*onDropDown)(id, r);
            });
    }
}

// A 15 x 9 picture of a bottom-row command, drawn in black on clear.
QIcon RowIcon(unsigned id) {
    // Ids without a case in the switch get a blank, fully transparent picture.
    QPixmap pixmap(15, 9);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    // left(x) points to the left with its tip at column x and its base at x + 4 over rows 0 to 8,
    // so left(5) fills columns 5 to 9, near the middle of the 15-pixel width; right(x) is its
    // mirror image.
    auto left = [&](int x) { p.drawPolygon(QPolygon({QPoint(x, 4), QPoint(x + 4, 0), QPoint(x + 4, 8)})); };
    auto right = [&](int x) { p.drawPolygon(QPolygon({QPoint(x + 4, 4), QPoint(x, 0), QPoint(x, 8)})); };
    switch (id) {
    case 40002: left(5); break;
    case 40001: right(5); break;
    // A bar at column 3 with a triangle from column 6 gives the "|<" picture, and case 40005
    // mirrors it.
    case 40004: p.drawRect(3, 0, 1, 8); left(6); break;
    case 40005: right(5); p.drawRect(11, 0, 1, 8); break;
    case 40027: left(2); left(8); break;
    case 40028: right(2); right(8); break;
    case 112:  // fit width: an arrow between two walls
        p.drawLine(1, 0, 1, 8), p.drawLine(13, 0, 13, 8), p.drawLine(3, 4, 11, 4);
        p.drawLine(3, 4, 5, 2), p.drawLine(3, 4, 5, 6), p.drawLine(11, 4, 9, 2), p.drawLine(11, 4, 9, 6);
        break;
    case 113:  // fit page: a page
        p.setBrush(Qt::NoBrush);
        p.drawRect(4, 0, 6, 8), p.drawLine(6, 3, 8, 3), p.drawLine(6, 5, 8, 5);
        break;
    case 40006:  // search: a lens
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(3, 0, 5, 5), p.drawLine(8, 5, 11, 8);
        break;
    case 57607:  // print: a printer
        p.setBrush(Qt::NoBrush);
        p.drawRect(5, 0, 4, 2), p.drawRect(2, 3, 10, 3), p.drawRect(5, 6, 4, 2);
        break;
    case 32780:  // options: a list of settings
        for (int y : {1, 4, 7}) p.drawLine(3, y, 11, y);
        break;
    default: break;
    }
    return QIcon(pixmap);
}

// A bottom-row group: flat picture buttons packed side by side, each
// showing its action (the group's actions, in order).
QWidget* MakeBar(QWidget* parent, const Button* buttons, int n, const std::function<void(unsigned)>& onCommand) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < n; ++i) {
        auto* a = new QAction(RowIcon(buttons[i].id), QString::fromUtf8(buttons[i].label), row);
        a->setToolTip(TipOf(buttons[i]));
        const unsigned id = buttons[i].id;
        a->setData(id);
        QObject::connect(a, &QAction::triggered, row, [onCommand, id] { onCommand(id); });
        // Adding the action to the row lets CommandActions and NavigationButton find it through
        // row->actions(); the tool button only shows it.
        row->addAction(a);
        auto* b = new QToolButton(row);
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(15, 9));
        // Buttons are 21 x 16 to match the 16-pixel row height in Layout. Six navigation buttons
        // take 126 of their 137 pixels, and five group buttons take 105 of their 115.
        b->setFixedSize(21, 16);
        layout->addWidget(b);
    }
    // The stretch keeps the buttons packed at the left when the row is wider than they are.
    layout->addStretch(1);
    return row;
}

// Slider actions that have no view scroll code return -1, and the action handler sends nothing for
// them.
int CodeOf(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return viewgeo::kLineUp;
    case QAbstractSlider::SliderSingleStepAdd: return viewgeo::kLineDown;
    case QAbstractSlider::SliderPageStepSub: return viewgeo::kPageUp;
    case QAbstractSlider::SliderPageStepAdd: return viewgeo::kPageDown;
    case QAbstractSlider::SliderMove: return viewgeo::kThumbTrack;
    case QAbstractSlider::SliderToMinimum: return viewgeo::kTop;
    case QAbstractSlider::SliderToMaximum: return viewgeo::kBottom;
    default: return -1;
    }
}

// The view's scroll bar: the style's geometry (so a click lands where the
// style would put it) drawn with plain fills. A turn moves the bar, and the
// style's gradients and lines cost about as much as copying the page.
class FlatScrollBar : public QScrollBar {
public:
    FlatScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
        // paintEvent fills its whole rectangle, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        QPainter p(this);
        const QPalette& pal = palette();
        const QColor window = pal.color(QPalette::Window);
        const QColor edge = window.darker(135);
        p.fillRect(rect(), window.darker(106));
        // When min equals max there is nothing to scroll, so the arrows are greyed and the thumb
        // is not drawn.
        const bool enabled = isEnabled() && minimum() < maximum();
        const auto pressed = [&](QStyle::SubControl sc) {
            return (opt.activeSubControls & sc) && (opt.state & QStyle::State_Sunken);
        };
        const auto hovered = [&](QStyle::SubControl sc) {
            return (opt.activeSubControls & sc) && (opt.state & QStyle::State_MouseOver);
        };
        const auto box = [&](const QRect& r, const QColor& fill, const QColor& border) {
            // Rectangles under 2 pixels are skipped because the inner fill would have no area.
            if (r.width() < 2 || r.height() < 2) return;
            p.fillRect(r, border);
            p.fillRect(r.adjusted(1, 1, -1, -1), fill);
        };
        const QColor arrow = enabled ? pal.color(QPalette::ButtonText) : window.darker(150);
        for (QStyle::SubControl sc : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
            const QRect r = style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this);
            if (r.isEmpty()) continue;
            box(r, pressed(sc) ? window.darker(125) : hovered(sc) ? window.lighter(104) : window, edge);
            // A small triangle in rows (or columns) of plain fills.
            const bool forward = sc == QStyle::SC_ScrollBarAddLine;
            const QPoint c = r.center();
            for (int i = 0; i < 4; ++i) {
                // For the down arrow, i = 0..3 gives rows at c.y + 2, + 1, 0 and - 1 with
                // half-widths 0..3, so a 1-pixel tip at the bottom widens to 7 pixels; the up
                // arrow runs the other way.
                const int at = forward ? 2 - i : i - 1, half = i;
                if (orientation() == Qt::Vertical)
                    p.fillRect(c.x() - half, c.y() + at, 2 * half + 1, 1, arrow);
                else
                    p.fillRect(c.x() + at, c.y() - half, 1, 2 * half + 1, arrow);
            }
        }
        // No thumb is drawn for a bar without range.
        if (!enabled) return;
        const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
        const QColor handle = window.darker(125);
        box(slider,
            pressed(QStyle::SC_ScrollBarSlider)   ? handle.darker(125)
            : hovered(QStyle::SC_ScrollBarSlider) ? handle.darker(110)
                                                  : handle,
            window.darker(165));
    }
};

}  // namespace

ViewControls::ViewControls(QWidget* parent, int inPlace, std::function<void(bool, int, int)> onScroll,
                           std::function<void(unsigned)> onCommand)
    : m_onDropDown(std::make_shared<DropDownNotify>()) {
    AfxRegisterViewerStrings();
    // Makes the horizontal bar first, then the vertical one, with the same handlers and only the
    // orientation flag differing.
    for (bool vertical : {false, true}) {
        auto* bar = new FlatScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent);
        // Stays disabled and hidden until Layout places it.
        bar->setEnabled(false);
        bar->hide();
        bar->setSingleStep(1);
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, vertical, onScroll](int action) {
            const int code = CodeOf(action);
            // The bar's own move is replaced by the view's.
            const int before = bar->value();
            // The view receives the code and the proposed position and does the scrolling itself.
            if (code >= 0) onScroll(vertical, code, bar->sliderPosition());
            // For any action except a drag, the thumb goes to the last position SetBar stored, or
            // back to where it was if SetBar has never run; during a drag the thumb follows the
            // mouse.
            if (action != QAbstractSlider::SliderMove && bar->property("viewPos").isValid())
                bar->setSliderPosition(bar->property("viewPos").toInt());
            else if (action != QAbstractSlider::SliderMove)
                bar->setSliderPosition(before);
        });
        // The end of a drag.
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar,
                         [bar, vertical, onScroll] { onScroll(vertical, viewgeo::kEndScroll, bar->sliderPosition()); });
        (vertical ? m_vBar : m_hBar) = bar;
    }

    m_toolBarParent = new QWidget(parent);
    m_navigation = MakeBar(m_toolBarParent, kNavigation, int(std::size(kNavigation)), onCommand);
    // The page and zoom boxes are children of the view itself, not of the row, and Layout places
    // them in the view's coordinates.
    m_pageBox = new ToolbarEdit(IDC_PAGE_BOX, parent);
    m_pageBox->setToolTip(AfxLoadString(ToolbarTipStringId(IDC_PAGE_BOX)).c_str());
    m_zoomBox = new ToolbarEdit(IDC_ZOOM_BOX, parent);
    m_zoomBox->setToolTip(AfxLoadString(ToolbarTipStringId(IDC_ZOOM_BOX)).c_str());
    // "200/200" must fit the 48 pixels of the page box: a narrow face, a thin
    // frame and no inner margins.
    QFont boxFont;
    // The first family that is installed is used, and the semi-condensed stretch narrows it
    // further.
    boxFont.setFamilies({"DejaVu Sans Condensed", "Liberation Sans Narrow", "Sans Serif"});
    boxFont.setStretch(QFont::SemiCondensed);
    boxFont.setPixelSize(11);
    for (ToolbarEdit* box : {m_pageBox.data(), m_zoomBox.data()}) {
        box->setFont(boxFont);
        box->setFrame(false);
        box->setTextMargins(1, 0, 0, 0);
        box->setStyleSheet("QLineEdit { border: 1px solid #808080; background: white; padding: 0px; margin: 0px; }");
    }

    // Holds the spin button, the second button group and the progress bar, which Layout places at
    // x 0, 15 and 130 inside it.
    m_spinParent = new QWidget(parent);
    m_spin = new ZoomSpinButton(IDC_ZOOM_SPIN, m_spinParent);
    m_spin->setToolTip(AfxLoadString(ToolbarTipStringId(IDC_ZOOM_BOX)).c_str());
    m_group2 = MakeBar(m_spinParent, kGroup2, int(std::size(kGroup2)), onCommand);
    m_progress = new QProgressBar(m_spinParent);
    m_progress->setTextVisible(false);
    m_progress->hide();

    m_rebarParent = new QWidget(parent);
    m_mainToolbar = new ViewToolbar(m_rebarParent);
    // A nonzero inPlace drops the Open button.
    FillBar(m_mainToolbar, kMain, int(std::size(kMain)), onCommand, inPlace != 0, m_onDropDown);
    // The page and zoom combo boxes take the places of their buttons.
    for (UINT id : {IDC_PAGE_BOX, IDC_ZOOM_BOX}) {
        // The action list is read again for each id, so the zoom search sees the toolbar as it
        // stands after the page box has been added.
        const QList<QAction*> buttons = m_mainToolbar->actions();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->data().toUInt() == id) {
                const QString tip = buttons[i]->toolTip();
                // The combo box takes over its button's tooltip; the page box is given 84 and the
                // zoom box 72.
                m_mainToolbar->AddComboBox(i, id, id == IDC_PAGE_BOX ? 84 : 72, 200)->setToolTip(tip);
                break;
            }
    }
    for (QWidget* w : {m_toolBarParent.data(), m_spinParent.data(), m_rebarParent.data()}) {
        // Auto-fill paints each row's background opaque over whatever is behind it.
        w->setAutoFillBackground(true);
        w->setStyleSheet("QToolButton { padding: 0px 1px; margin: 0px; }");
    }
    // Everything stays hidden until Layout shows it.
    for (QWidget* w : {m_toolBarParent.data(), static_cast<QWidget*>(m_pageBox.data()),
                       static_cast<QWidget*>(m_zoomBox.data()), m_spinParent.data(), m_rebarParent.data()})
        w->hide();
}

ViewControls::~ViewControls() {
    // Only the pieces parented to the view are deleted here; the rows' own children are destroyed
    // with them, and deleting a null pointer does nothing.
    for (QWidget* w : {static_cast<QWidget*>(m_hBar.data()), static_cast<QWidget*>(m_vBar.data()),
                       m_toolBarParent.data(), static_cast<QWidget*>(m_pageBox.data()),
                       static_cast<QWidget*>(m_zoomBox.data()), m_spinParent.data(), m_rebarParent.data()})
        delete w;
}

void ViewControls::SetBar(bool vertical, int max, int page, int pos) {
    QScrollBar* bar = Bar(vertical);
    if (!bar) return;
    // Blocking signals keeps setRange and setValue from firing the bar's own signals while the
    // view updates it.
    const QSignalBlocker block(bar);
    bar->setPageStep(std::max(1, page));
    // The top value leaves one page in view: max 999 with page 100 gives the range 0..900, and max
    // below page gives 0..0, which paints as disabled.
    bar->setRange(0, std::max(0, max - page + 1));
    bar->setValue(pos);
    // Read back by the action handler to put the thumb where the view is.
    bar->setProperty("viewPos", pos);
}

void ViewControls::Place(QWidget* w, int x, int y, int cx, int cy, bool shown) {
    if (!w) return;
    // Negative sizes are clamped to 0, and enabling follows visibility so hidden controls take no
    // input.
    w->setGeometry(x, y, std::max(0, cx), std::max(0, cy));
    w->setEnabled(shown);
    w->setVisible(shown);
}

void ViewControls::Layout(const RECT& R, int flags, int showToolbar, int showMainToolbar, int topOffset,
                          int downloading) {
    // While downloading, the horizontal bar moves 100 pixels right to make room for the progress
    // bar.
    const int p = downloading ? 100 : 0;
    const int bottom = R.bottom, right = R.right;
    // Bit 1 of flags turns on the bottom row and bit 2 the vertical bar; the row and its controls
    // sit at y = bottom, below the page area.
    if ((flags & 1) && showToolbar) {
        Place(m_toolBarParent, 0, bottom, 137, 16, true);
        Place(m_navigation, 0, 0, 137, 16, true);
        // One pixel shorter than the row so that the boxes' lower border shows.
        Place(m_pageBox, 142, bottom + 1, 48, 15, true);
        Place(m_zoomBox, 195, bottom + 1, 35, 15, true);
        // With right = 800 and no download the group is 130 pixels wide and the bar spans x
        // 360..800; while downloading the group is 230 wide, so the progress bar fits at 130..230,
        // and the bar spans 460..800.
        Place(m_spinParent, 230, bottom, 360 + p - 230, 16, true);
        Place(m_spin, 0, 0, 15, 16, true);
        Place(m_group2, 15, 0, 115, 16, true);
        Place(m_progress, 130, 0, 100, 16, downloading != 0);
        Place(m_hBar, 360 + p, bottom, right - p - 360, 16, true);
        // The band starts one pixel above the top and reaches right + 17, past the 16-pixel
        // vertical bar at x = right; it shows only when the toolbar is wanted and there is room
        // above the page.
        Place(m_rebarParent, 0, -1, right + 17, topOffset, showMainToolbar && topOffset > 0);
        Place(m_mainToolbar, 0, 0, right + 17, topOffset + 1, showMainToolbar && topOffset > 0);
    } else if (flags & 1) {
        for (QWidget* w : {m_toolBarParent.data(), static_cast<QWidget*>(m_pageBox.data()),
                           static_cast<QWidget*>(m_zoomBox.data()), m_rebarParent.data()})
            Place(w, 0, 0, 0, 0, false);
        // Without the toolbar, a download shows only the progress bar at the left, and the scroll
        // bar starts after it.
        if (downloading) {
            Place(m_spinParent, 0, bottom, 100, 16, true);
            Place(m_spin, 0, 0, 0, 0, false);
            Place(m_group2, 0, 0, 0, 0, false);
            Place(m_progress, 0, 0, 100, 16, true);
        } else {
            Place(m_spinParent, 0, 0, 0, 0, false);
        }
        Place(m_hBar, p, bottom, right - p, 16, true);
    } else {
        for (QWidget* w : {m_toolBarParent.data(), static_cast<QWidget*>(m_pageBox.data()),
                           static_cast<QWidget*>(m_zoomBox.data()), m_rebarParent.data(), m_spinParent.data(),
                           static_cast<QWidget*>(m_hBar.data())})
            Place(w, 0, 0, 0, 0, false);
    }
    // The vertical bar runs from the band's bottom edge down to the bottom row.
    if (flags & 2) Place(m_vBar, right, topOffset, 16, bottom - topOffset, true);
    else Place(m_vBar, 0, 0, 0, 0, false);
    // Records the band's wanted state; BandVisible instead asks the widget itself.
    m_showBand = showMainToolbar && topOffset > 0;
}

void ViewControls::SetProgressRange(int total) {
    // A negative total becomes an empty range.
    if (m_progress) m_progress->setRange(0, std::max(0, total));
}

void ViewControls::SetProgressPos(int pos) {
    if (m_progress) m_progress->setValue(pos);
}

void ViewControls::SetOwner(const ToolbarNotify& notify) {
    // Both boxes and the spin button report to the same notify.
    for (ToolbarEdit* box : {m_pageBox.data(), m_zoomBox.data()})
        if (box) box->SetOwner(notify);
    if (m_spin) m_spin->SetOwner(notify);
}

// Assigns into the object the drop-down lambdas already hold, so buttons made earlier see the new
// callback.
void ViewControls::SetDropDownOwner(DropDownNotify notify) { *m_onDropDown = std::move(notify); }

QAction* ViewControls::MainToolbarButton(unsigned id) const {
    if (!m_mainToolbar) return nullptr;
    for (QAction* a : m_mainToolbar->actions())
        if (a->data().toUInt() == id) return a;
    return nullptr;
}

// Gathers actions from both bottom-row groups and the main toolbar; actions with no id data read
// as 0 and are skipped.
std::vector<QAction*> ViewControls::CommandActions() const {
    std::vector<QAction*> out;
    for (QWidget* w : {m_navigation.data(), m_group2.data(), static_cast<QWidget*>(m_mainToolbar.data())}) {
        if (!w) continue;
        for (QAction* a : w->actions())
            if (a->data().toUInt() != 0) out.push_back(a);
    }
    return out;
}

QAction* ViewControls::NavigationButton(unsigned id) const {
    if (!m_navigation) return nullptr;
    for (QAction* a : m_navigation->actions())
        if (a->data().toUInt() == id) return a;
    return nullptr;
}

// False when the band was never created or has been hidden.
bool ViewControls::BandVisible() const { return m_rebarParent && m_rebarParent->isVisible(); }
