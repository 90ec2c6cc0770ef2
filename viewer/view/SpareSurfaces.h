// SpareSurfaces: two page surfaces of their own beside the view's page
// surface, on which the neighbours of the shown DVI page are drawn ahead
// (DviPages::PrepareNeighbours). A turn onto a page one of them holds for
// the page surface's key exchanges the two surfaces' pages (PageSurface::
// SwapPage) instead of drawing. Each spare keeps the reader's drawing state
// of its page between the slices it is drawn in; their memory goes when the
// view's top-level window is minimised (the watch calls back) or the spares
// are released.
#pragma once

#include <functional>
#include <memory>

#include "dvilib/VrDvi.h"
#include "viewer/view/PageSurface.h"

class QWidget;

class SpareSurface {
public:
    SpareSurface() = default;
    SpareSurface(const SpareSurface&) = delete;
    SpareSurface& operator=(const SpareSurface&) = delete;

    // The part flags, zoom, size and depth its surface refers to.
    int flags[3] = {1, 1, 1};
    int dispMag = 0, width = 0, height = 0, depth = 0;
    PageSurface surface{flags, 0, 1, 2, 500, dispMag, width, height, depth};
    bool dcMade = false;

    // The page's text is drawn (its pictures may wait for their jobs).
    bool TextDrawn() const { return surface.page >= 0 && surface.textDone && surface.textPassEnded; }
    // Its drawer closed, its jobs ended, no page held.
    void Forget();

    // The reader's drawing state while this spare's page is drawn: put in
    // for a slice and taken back after it (the device slots stay the
    // screen's).
    class ReaderScope {
    public:
        ReaderScope(SpareSurface& spare, VrDvi& reader);
        ~ReaderScope();
        ReaderScope(const ReaderScope&) = delete;
        ReaderScope& operator=(const ReaderScope&) = delete;

    private:
        SpareSurface& spare_;
        VrDvi& reader_;
        VrDvi::DeviceSlot devices_[VrDvi::kDeviceSlots];
        VrDvi::FontSpecialState font_;
        unsigned short value_;
    };
    // The reader's state its page started from.
    void KeepReaderState(const VrDvi& reader) {
        readerFont_ = reader.GetFontSpecialState();
        readerValue_ = reader.GetSpecialValue();
    }
    // Hands its page's reader state to the reader (the page it holds is shown).
    void GiveReaderState(VrDvi& reader) const {
        reader.GetFontSpecialState() = readerFont_;
        reader.SetSpecialValue(readerValue_);
    }

private:
    VrDvi::FontSpecialState readerFont_;
    unsigned short readerValue_ = 0;
};

class SpareSurfaces {
public:
    static constexpr int kCount = 2;

    SpareSurfaces();
    ~SpareSurfaces();
    SpareSurfaces(const SpareSurfaces&) = delete;
    SpareSurfaces& operator=(const SpareSurfaces&) = delete;

    // The spare holding (or drawing) page for key; null when none.
    SpareSurface* Holding(int page, const SurfaceKey& key);
    // A spare to draw a page on that holds neither keepA nor keepB for key.
    SpareSurface* Free(int keepA, int keepB, const SurfaceKey& key);
    // The surface is one of the spares'.
    bool Owns(const PageSurface& surface) const;
    // Every spare forgets its page.
    void ForgetAll();
    // Every spare forgets its page and frees its bitmap (stock is selected
    // into its DC instead).
    void Release(CBitmap& stock);
    // Watches the top-level window of widget (again when it changed): its
    // minimising calls onMinimised.
    void Watch(QWidget* widget, std::function<void()> onMinimised);
    // The watched window is minimised.
    bool Minimised() const;

    SpareSurface spares[kCount];

private:
    class MinimiseFilter;
    std::unique_ptr<MinimiseFilter> filter_;
};
