// Zoom presets, fit modes and the bottom row's page and zoom boxes: every
// change is a ViewRequest applied through the view's SetStatus.
#include "viewer/view/PageZoom.h"

#include <QComboBox>
#include <QLineEdit>
#include <cctype>
#include <iterator>

#include "viewer/document/LinkScanText.h"
#include "viewer/view/ViewControls.h"
#include "viewer/view/VrViewerView.h"

namespace {
int RoundedPercent(int dispMag) {
    // Rounds DispMag (10000 = 100 %) to the nearest percent: 12549 gives 125 and 12550 gives 126.
    return (dispMag + 50) / 100;
}

QString PercentText(int percent) {
    return QString::asprintf("%d%%", percent);
}

// The number a box's text starts with, as atoi reads it ("250 %" is 250).
int BoxNumber(const QLineEdit* box) {
    return linkscan::ParseInt(box->text().toStdString());
}
}  // namespace

void PageZoom::ConnectControls() {
    if (!m_owner.m_controls) return;
    // Only these three messages are routed. The second argument is ignored.
    m_owner.m_controls->SetOwner([this](UINT message, UINT) {
        switch (message) {
        case WM_TOOLBAR_EDIT_ENTER: OnToolbarEditEnter(); break;
        case WM_ZOOM_STEP_UP: OnZoomStepUp(); break;
        case WM_ZOOM_STEP_DOWN: OnZoomStepDown(); break;
        default: break;
        }
    });
}

void PageZoom::OnToolbarEditEnter() {
    ApplyToolbarEdits();
}

void PageZoom::ApplyToolbarEdits() {
    if (!m_owner.GetDocument() || !m_owner.CanShowPages()) return;
    // Bit 0 of scrollBarFlags stands for the bottom row. Without it neither box is read.
    if (!m_owner.m_controls || !(m_owner.m_status.scrollBarFlags & 1)) return;
    ViewRequest r;
    if (QLineEdit* box = m_owner.m_controls->PageBox()) {
        const int n = BoxNumber(box);
        // The box counts from 1 and the request from 0. A number outside 1..page count leaves the
        // page unset, so only the zoom box's part applies.
        if (n >= 1 && n <= m_owner.m_pageCount) r.page = n - 1;
        // Moves the cursor to the end of the text without selecting.
        box->end(false);
    }
    if (QLineEdit* box = m_owner.m_controls->ZoomBox()) {
        const std::string text = box->text().toStdString();
        // The box as the view last wrote it asks for nothing: a page entered
        // in a fit mode keeps the fit mode and the exact zoom.
        if (text != boxText) {
            // Only the first letter picks a fit mode, in either case, so the "Width" and "Paper"
            // texts that Fit writes are recognised, and so are "w" or "page".
            const char first = text.empty() ? 0 : char(std::tolower(static_cast<unsigned char>(text[0])));
            if (first == 'w') {
                r.fit = kFitWidth;
            } else if (first == 'p') {
                r.fit = kFitPage;
            } else {
                const int n = linkscan::ParseInt(text);
                // A typed zoom outside 10..200 percent is ignored, leaving the request without a
                // zoom. For example, 250 is dropped and 150 becomes 15000.
                if (n >= 10 && n <= 200) {
                    r.fit = kFitNone;
                    r.zoom = n * 100;
                }
            }
        }
        box->end(false);
    }
    // The boxes give up the focus first, so that they show the result.
    m_owner.SetFocus();
    // SetStatus is called even when neither box contributed anything to r.
    m_owner.SetStatus(r);
}

void PageZoom::OnZoomStepUp() {
    QLineEdit* box = m_owner.m_controls ? m_owner.m_controls->ZoomBox() : nullptr;
    if (!box) return;
    int current = BoxNumber(box);
    if (current <= 0) current = RoundedPercent(m_owner.m_status.DispMag);  // a fit text has no percent
    // Scans from the last preset toward the first and takes the first percent above the current
    // one. It writes that percent into the box and applies it as if typed. If none is above, the
    // box is left as it is.
    for (int i = int(std::size(kZoomPresets)) - 1; i >= 0; --i)
        if (kZoomPresets[i].percent > current) {
            box->setText(QString::number(kZoomPresets[i].percent));
            ApplyToolbarEdits();
            break;
        }
}

void PageZoom::OnZoomStepDown() {
    QLineEdit* box = m_owner.m_controls ? m_owner.m_controls->ZoomBox() : nullptr;
    if (!box) return;
    int current = BoxNumber(box);
    if (current <= 0) current = RoundedPercent(m_owner.m_status.DispMag);
    // Scans from the first preset and takes the first percent below the current one. If none is
    // below, nothing changes.
    for (const ZoomPreset& preset : kZoomPresets)
        if (preset.percent < current) {
            box->setText(QString::number(preset.percent));
            ApplyToolbarEdits();
            break;
        }
}

void PageZoom::Apply(int percent) {
    // The percent goes into both the line box and the band combo so they agree. The request is fit
    // none with zoom percent*100, for example 120 gives 12000.
    if (QLineEdit* box = m_owner.m_controls ? m_owner.m_controls->ZoomBox() : nullptr)
        box->setText(PercentText(percent));
    if (QComboBox* box = m_owner.m_controls ? m_owner.m_controls->BandComboBox(IDC_ZOOM_BOX) : nullptr)
        box->setEditText(PercentText(percent));
    ViewRequest r;
    r.fit = kFitNone;
    r.zoom = percent * 100;
    m_owner.SetFocus();
    m_owner.SetStatus(r);
}

void PageZoom::Choose(const char* entry) {
    // Accepts 1..300 percent, a wider range than the 10..200 of the typed box, because Apply sets
    // the zoom directly rather than through ApplyToolbarEdits.
    if (!entry || !m_owner.GetDocument() || !m_owner.CanShowPages()) return;
    const int n = linkscan::ParseInt(entry);
    if (n < 1 || n > 300) return;
    Apply(n);
}

void PageZoom::SetZoomPercent(int percent) { Apply(percent); }

void PageZoom::OnZoom200() {
    SetZoomPercent(200);
}

void PageZoom::OnZoom150() {
    SetZoomPercent(150);
}

void PageZoom::OnZoom120() {
    SetZoomPercent(120);
}

void PageZoom::OnZoom100() {
    SetZoomPercent(100);
}

void PageZoom::OnZoom90() {
    SetZoomPercent(90);
}

void PageZoom::OnZoom80() {
    SetZoomPercent(80);
}

void PageZoom::OnZoom70() {
    SetZoomPercent(70);
}

void PageZoom::OnZoom50() {
    SetZoomPercent(50);
}

void PageZoom::Fit(int mode, const char* text) {
    // With the bottom row shown, the fit passes through the zoom box text, so the box and the view
    // agree. ApplyToolbarEdits then picks the mode from the text's first letter.
    if (m_owner.m_controls && (m_owner.m_status.scrollBarFlags & 1) && m_owner.m_controls->ZoomBox()) {
        m_owner.m_controls->ZoomBox()->setText(text);
        ApplyToolbarEdits();
        return;
    }
    // Without the bottom row the command still fits.
    ViewRequest r;
    r.fit = mode;
    m_owner.SetStatus(r);
}

void PageZoom::OnFitToWidth() {
    Fit(kFitWidth, "Width");
}

void PageZoom::OnFitToHeight() {
    Fit(kFitPage, "Paper");
}

void PageZoom::OnFitToWidthAdjustMargin() {
    // Switches to fit width only when neither fit width nor its margin variant is active, so an
    // existing margin variant is kept. The margin dialog opens in every case.
    if (m_owner.m_status.DispMagSpec != kFitWidth && m_owner.m_status.DispMagSpec != kFitWidthMargin)
        OnFitToWidth();
    m_owner.Margin().OnAdjustMargin();
}

void PageZoom::OnFitToHeightAdjustMargin() {
    // Same as above for fit page and its margin variant.
    if (m_owner.m_status.DispMagSpec != kFitPage && m_owner.m_status.DispMagSpec != kFitPageMargin) OnFitToHeight();
    m_owner.Margin().OnAdjustMargin();
}
