/*
 * Keeps the two spare surfaces' bookkeeping: finding the spare that holds a page for a key,
 * choosing one to draw on, and forgetting or releasing their pages and bitmaps. It also swaps the
 * DVI reader's special state in and out around a spare's drawing slice. A Qt event filter on the
 * top-level window reports when that window is minimised.
 */
#include "viewer/view/SpareSurfaces.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "platform/gdi/PixelBuffer.h"

void SpareSurface::Forget() {
    surface.drawer.Close();
    surface.jobs.Clear();
    surface.SetPartsDone();
    surface.page = PageSurface::kNoPage;
    surface.key = SurfaceKey();
}

// Saves the reader's own font state, special value and every device slot, then loads the spare's
// state. The destructor first stores the reader's state back into the spare, so the next slice
// continues from there, and then restores what was saved.
SpareSurface::ReaderScope::ReaderScope(SpareSurface& spare, VrDvi& reader)
    : spare_(spare), reader_(reader), font_(reader.GetFontSpecialState()), value_(reader.GetSpecialValue()) {
    for (int i = 0; i < VrDvi::kDeviceSlots; ++i) devices_[i] = reader.GetDeviceSlot(i);
    spare.GiveReaderState(reader);
}

SpareSurface::ReaderScope::~ReaderScope() {
    spare_.KeepReaderState(reader_);
    reader_.GetFontSpecialState() = font_;
    reader_.SetSpecialValue(value_);
    for (int i = 0; i < VrDvi::kDeviceSlots; ++i) reader_.SetDeviceSlot(i, devices_[i]);
}

// Calls back when the window it filters is minimised.
class SpareSurfaces::MinimiseFilter : public QObject {
public:
    MinimiseFilter(QWidget* window, std::function<void()> onMinimised)
        : window_(window), onMinimised_(std::move(onMinimised)) {
        window->installEventFilter(this);
    }
    QWidget* Window() const { return window_; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returns false in every case so the window still gets the event; the QPointer reads null
        // once the window is destroyed.
        if (event->type() == QEvent::WindowStateChange && watched == window_ && window_->isMinimized())
            onMinimised_();
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::function<void()> onMinimised_;
};

SpareSurfaces::SpareSurfaces() = default;
SpareSurfaces::~SpareSurfaces() = default;

SpareSurface* SpareSurfaces::Holding(int page, const SurfaceKey& key) {
    for (SpareSurface& s : spares)
        if (page >= 0 && s.surface.page == page && s.surface.key == key) return &s;
    return nullptr;
}

SpareSurface* SpareSurfaces::Free(int keepA, int keepB, const SurfaceKey& key) {
    for (SpareSurface& s : spares) {
        const bool kept = s.surface.key == key && (s.surface.page == keepA || s.surface.page == keepB);
        // The first spare that holds no page, or holds something other than keepA or keepB for
        // key, is taken; null when both hold pages to keep.
        if (s.surface.page < 0 || !kept) return &s;
    }
    return nullptr;
}

bool SpareSurfaces::Owns(const PageSurface& surface) const {
    for (const SpareSurface& s : spares)
        if (&s.surface == &surface) return true;
    return false;
}

void SpareSurfaces::ForgetAll() {
    for (SpareSurface& s : spares) s.Forget();
}

void SpareSurfaces::Release(CBitmap& stock) {
    for (SpareSurface& s : spares) {
        s.Forget();
        if (!s.dcMade) continue;
        // The stock bitmap is selected in first because GDI cannot delete a bitmap still selected
        // into a DC; spares whose DC was never made have no bitmap to free.
        s.surface.dc.SelectObject(&stock);
        s.surface.bitmap.DeleteObject();
        s.width = s.height = 0;
    }
    PixelBuffer::DropRecycled();
}

void SpareSurfaces::Watch(QWidget* widget, std::function<void()> onMinimised) {
    QWidget* window = widget ? widget->window() : nullptr;
    // The same window keeps its filter; a new window replaces the old filter, and destroying a
    // QObject removes it as an event filter.
    if (!window || (filter_ && filter_->Window() == window)) return;
    filter_ = std::make_unique<MinimiseFilter>(window, std::move(onMinimised));
}

// False when no window is watched or the watched window is gone.
bool SpareSurfaces::Minimised() const { return filter_ && filter_->Window() && filter_->Window()->isMinimized(); }
