/*
 * Copies a surface's memory DC onto another DC with clipping, and hands finished page drawings
 * between two surfaces of one key. The hand-over exchanges pixel buffers and progress flags
 * instead of redrawing.
 */
#include "viewer/view/PageSurface.h"

#include <algorithm>
#include <utility>

#include "platform/gdi/PixelBuffer.h"

void PageSurface::CopyTo(CDC& target, int x, int y, int w, int h, int srcX, int srcY) {
    // A negative source origin moves the destination right by the same amount and shortens the
    // width: srcX -5, x 10, w 100 becomes srcX 0, x 15, w 95.
    if (srcX < 0) x -= srcX, w += srcX, srcX = 0;
    if (srcY < 0) y -= srcY, h += srcY, srcY = 0;
    w = std::min(w, width - srcX);
    h = std::min(h, height - srcY);
    if (w > 0 && h > 0) target.BitBlt(x, y, w, h, &dc, srcX, srcY, SRCCOPY);
}

bool PageSurface::SwapPage(PageSurface& other) {
    PixelBuffer* mine = bitmap.Pixels();
    PixelBuffer* theirs = other.bitmap.Pixels();
    // The drawer swap runs last in the condition, so a failed check returns false before either
    // drawer changes.
    if (!mine || !theirs || !(key == other.key) || key.reader == nullptr || mine->Width() != theirs->Width() ||
        mine->Height() != theirs->Height() || mine->Bpp() != theirs->Bpp() || !drawer.SwapPage(other.drawer))
        return false;
    mine->Swap(*theirs);
    std::swap(textDone, other.textDone);
    std::swap(picturesTried, other.picturesTried);
    std::swap(picturesDone, other.picturesDone);
    std::swap(textPassEnded, other.textPassEnded);
    std::swap(marksInverted, other.marksInverted);
    std::swap(page, other.page);
    return true;
}
